// Two monitors under X: Xvfb cannot give SDL two displays (its heads overlap, and SDL
// reads outputs and CRTCs, not RandR monitors), so the session runs Xorg with the dummy
// driver, which offers outputs DUMMY0 to DUMMY15 with only the first connected, and lays
// out two of them with xrandr.
#include "e2e/support/two_monitors.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace keytoy {

namespace {

constexpr const char* kDummyDriver = "/usr/lib/xorg/modules/drivers/dummy_drv.so";

// No input devices of the machine's own (the tests press keys through XTEST), and video
// memory and monitor ranges wide enough for both monitors' modes side by side.
constexpr const char* kConfiguration = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 2304 1024
  EndSubSection
EndSection
)";

std::string modeName(const WindowArea& monitor) {
  return std::to_string(monitor.widthPixels) + "x" + std::to_string(monitor.heightPixels);
}

}  // namespace

std::string XSession::missingForTwoMonitors() {
  if (geteuid() != 0) return "root (Xorg with a configuration of the test's own)";
  if (access(kDummyDriver, R_OK) != 0) return "Xorg's dummy driver";
  return missingProgram({"Xorg", "xrandr", "openbox", "xdotool"});
}

std::unique_ptr<XSession> XSession::twoMonitors() {
  std::unique_ptr<XSession> session(new XSession());
  TempDir& dir = session->dir_;
  std::ofstream(dir.file("xorg.conf")) << kConfiguration;
  shell("mkdir -p " + dir.file("xorg.conf.d"));
  session->start("Xorg -config " + dir.file("xorg.conf") + " -configdir " +
                     dir.file("xorg.conf.d") + " -noreset -nolisten tcp -logfile " +
                     dir.file("Xorg.log"),
                 "Xorg");
  if (!session->failure_.empty()) return session;
  std::string xrandr = "DISPLAY=" + session->display_ + " xrandr";
  bool laidOut =
      shell(xrandr + " --addmode DUMMY1 " + modeName(kRightMonitor) + " 2>&1") == 0 &&
      shell(xrandr + " --output DUMMY0 --mode " + modeName(kLeftMonitor) +
            " --output DUMMY1 --mode " + modeName(kRightMonitor) + " --right-of DUMMY0 2>&1") == 0;
  // Without one more plain query SDL still finds one display, every time.
  if (!laidOut || shell(xrandr + " >/dev/null 2>&1") != 0)
    session->failure_ = "xrandr could not lay out the two monitors";
  return session;
}

std::vector<WindowArea> XSession::toyWindowAreas() {
  std::vector<WindowArea> areas;
  std::stringstream ids(commandOutput(
      "DISPLAY=" + display_ + " xdotool search --onlyvisible --name '^keytoy$' 2>/dev/null"));
  auto* display = static_cast<Display*>(connection_);
  for (std::string id; std::getline(ids, id);) {
    Window window = std::stoul(id);
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0, y = 0;
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
      continue;
    areas.push_back(WindowArea{window, x, y, attributes.width, attributes.height});
  }
  return areas;
}

}  // namespace keytoy
