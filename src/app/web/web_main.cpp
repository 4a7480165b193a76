// Start-up of the toy in a browser tab: read the page's address, make the browser's
// back end, and run the toy; after it ends, run it again whenever the end screen asks.
// It lives beside main.cpp in the app layer, as the only other code that knows a back
// end and the program both, in a folder of its own because only emscripten builds it.
#include <string>

#include "loop/scene_loop.h"
#include "platform/quoted_text.h"
#include "platform/time_of_day.h"
#include "platform/web/web_host.h"
#include "services/run_control.h"

int main() {
  using namespace keytoy;
  WebOptions options;
  if (std::optional<std::string> clock = pageAddressParameter("clock")) {
    uint32_t centiseconds = 0;
    if (!parseClock(*clock, centiseconds)) {
      // As a bad --clock stops the desktop's start, a bad address starts nothing.
      // Quoted short and escaped: the address may hold anything, of any length.
      showPageProblem("clock=" + quoted(*clock) + " is not a time of day of the form HH:MM:SS.CC");
      return 0;
    }
    options.clockCentiseconds = centiseconds;
  }
  options.trace = pageAddressParameter("trace").has_value();

  WebHost host(options);
  for (;;) {
    host.beginRun();
    runProgram(host, keytoyMain);
    host.waitForStartAgain();
  }
}
