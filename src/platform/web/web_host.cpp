// The browser Host. Every call into the page goes through one small function below, each
// a line of JavaScript handing over to web/page.js, which keeps the page's state; the
// page's one call into the program, keytoy_page_clocks, reads the program's clock.
#include "platform/web/web_host.h"

#include <emscripten.h>

#include <cmath>

#include "platform/picture_fit.h"
#include "platform/time_of_day.h"
#include "platform/trace_lines.h"
#include "platform/web/page_keyboard.h"
#include "platform/web/page_protocol.h"
#include "platform/web/worklet_clock.h"

namespace keytoy {

namespace {

constexpr int kCodeBytes = 32;

// clang-format off
// The numbers page.js queues its events and packs the lock states with (page_protocol.h).
EM_JS(void, pageAgree, (int keyEvent, int keyboardLost, int outputSize, int startAgain,
                        int numLock, int capsLock), {
  Module.keytoyPage.agree({
    events: { keyEvent: keyEvent, keyboardLost: keyboardLost, outputSize: outputSize,
              startAgain: startAgain },
    locks: { numLock: numLock, capsLock: capsLock },
  });
});
EM_JS(double, pageNow, (), { return Module.keytoyPage.now(); });
EM_JS(void, pageShow, (const uint8_t* rgba, int width, int height, uint32_t backgroundRgb), {
  Module.keytoyPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                         backgroundRgb);
});
EM_JS(void, pageLayout, (int x, int y, int width, int height),
      { Module.keytoyPage.layout(x, y, width, height); });
EM_JS(int, pageNextEvent, (int32_t* fields, char* code, int codeBytes), {
  var event = Module.keytoyPage.nextEvent();
  if (!event) return 0;
  for (var i = 0; i < 4; i++) HEAP32[(fields >> 2) + i] = event.fields[i] | 0;
  stringToUTF8(event.code || "", code, codeBytes);
  return event.type;
});
EM_ASYNC_JS(void, pageSleep, (double milliseconds),
            { await Module.keytoyPage.sleep(milliseconds); });
EM_JS(void, pageSound, (double startPeriod, int tone, int lengthPeriods, int divisor,
                        double endClocks, double nowClocks), {
  Module.keytoyPage.sound(startPeriod, tone, lengthPeriods, divisor, endClocks, nowClocks);
});
EM_JS(void, pageSilence, (double atClocks), { Module.keytoyPage.silence(atClocks); });
EM_JS(void, pageTrace, (const char* line), { Module.keytoyPage.trace(UTF8ToString(line)); });
EM_JS(void, pageMessage, (const char* text), { Module.keytoyPage.message(UTF8ToString(text)); });
EM_JS(void, pageRunStarted, (double startMilliseconds),
      { Module.keytoyPage.runStarted(startMilliseconds); });
EM_JS(void, pageEnded, (int status, const char* reason),
      { Module.keytoyPage.ended(status, UTF8ToString(reason)); });
// Gives the value's length in bytes, and the value itself only when it fits whole with
// its terminator, so that a long value is asked for again rather than cut.
EM_JS(int, pageParameter, (const char* name, char* value, int valueBytes), {
  var text = Module.keytoyPage.parameter(UTF8ToString(name));
  if (text === null) return -1;
  var bytes = new TextEncoder().encode(text);
  if (bytes.length < valueBytes) {
    HEAPU8.set(bytes, value);
    HEAPU8[value + bytes.length] = 0;
  }
  return bytes.length;
});
EM_JS(void, pageProblem, (const char* text), { Module.keytoyPage.problem(UTF8ToString(text)); });
// clang-format on

}  // namespace

// The program's clock for the page, which reads it between the program's waits to start
// the sound where the program is.
extern "C" EMSCRIPTEN_KEEPALIVE double keytoy_page_clocks(double elapsedMilliseconds) {
  return static_cast<double>(pageClocksAfter(elapsedMilliseconds));
}

std::optional<std::string> pageAddressParameter(const std::string& name) {
  std::string value(64, '\0');
  int length = pageParameter(name.c_str(), value.data(), static_cast<int>(value.size()));
  if (length < 0) return std::nullopt;
  if (static_cast<size_t>(length) >= value.size()) {
    value.assign(static_cast<size_t>(length) + 1, '\0');
    length = pageParameter(name.c_str(), value.data(), static_cast<int>(value.size()));
  }
  value.resize(static_cast<size_t>(length));
  return value;
}

void showPageProblem(const std::string& text) {
  pageProblem(text.c_str());
}

WebHost::WebHost(const WebOptions& options)
    : options_(options), rgba_(static_cast<size_t>(kScreenWidth * kScreenHeight) * 4) {
  pageAgree(kKeyEvent, kKeyboardLost, kOutputSize, kStartAgain, kPageNumLock, kPageCapsLock);
}

void WebHost::beginRun() {
  keyboard_.reset();
  keyQueue_.clear();
  soundTrace_ = SoundTrace();
  startAgain_ = false;
  startMilliseconds_ = pageNow();
  sound_ = workletSoundClock();
  pageRunStarted(startMilliseconds_);
}

void WebHost::waitForStartAgain() {
  while (!startAgain_) {
    // The end screen leaves the keyboard to the browser; nothing comes but its button.
    takePageEvents();
    keyQueue_.clear();
    if (!startAgain_) pageSleep(-1);
  }
}

void WebHost::showPicture(const Picture& picture) {
  uint8_t* out = rgba_.data();
  for (uint8_t index : picture.pixels) {
    uint32_t rgb = kStandardColorsRgb[picture.colors[index & 3] & 15];
    *out++ = static_cast<uint8_t>(rgb >> 16);
    *out++ = static_cast<uint8_t>(rgb >> 8);
    *out++ = static_cast<uint8_t>(rgb);
    *out++ = 255;
  }
  pageShow(rgba_.data(), kScreenWidth, kScreenHeight, kStandardColorsRgb[picture.colors[0] & 15]);
}

void WebHost::soundQueued(const TimedSoundRecord& record, const Picture& /*drawnBefore*/) {
  // The page paints only while the program sleeps, by when it has the picture anyway.
  // The worklet takes its offset from the page's clock, which its sound follows.
  // The page keeps a record until its end, for a sound that starts later.
  const uint64_t endClocks = (record.startPeriod + record.lengthPeriods) * kPlayerPeriodClocks;
  pageSound(static_cast<double>(record.startPeriod), record.kind == SoundKind::Tone ? 1 : 0,
            record.lengthPeriods, record.divisor, static_cast<double>(endClocks),
            static_cast<double>(pageClocks()));
  if (!options_.trace) return;
  soundTrace_.queued(record);
  writeSoundTrace();
}

void WebHost::soundSilenced(uint64_t atClocks) {
  pageSilence(static_cast<double>(atClocks));
  if (!options_.trace) return;
  soundTrace_.silenced(atClocks);
  writeSoundTrace();
}

bool WebHost::nextInput(HostInput& input) {
  if (keyQueue_.empty()) takePageEvents();
  if (keyQueue_.empty()) return false;
  input = HostInput{HostInput::Kind::Key, keyQueue_.front(), EndReason::Quit};
  keyQueue_.pop_front();
  return true;
}

bool WebHost::takePageEvents() {
  bool news = false;
  int32_t fields[4] = {};
  char code[kCodeBytes] = {};
  for (;;) {
    int event = pageNextEvent(fields, code, kCodeBytes);
    if (event == kNoEvent) break;
    translated_.clear();
    switch (event) {
      case kKeyEvent: {
        PageKey key;
        key.down = fields[0] != 0;
        key.code = code;
        key.ctrlHeld = fields[1] != 0;
        key.numLock = (fields[2] & kPageNumLock) != 0;
        key.capsLock = (fields[2] & kPageCapsLock) != 0;
        keyboard_.key(key, translated_);
        break;
      }
      case kKeyboardLost:
        keyboard_.keyboardLost(translated_);
        break;
      case kOutputSize: {
        PictureFit fit = fitPicture(fields[0], fields[1]);
        pageLayout(fit.xPixels, fit.yPixels, fit.widthPixels, fit.heightPixels);
        break;
      }
      case kStartAgain:
        startAgain_ = true;
        news = true;
        break;
      default:
        break;
    }
    keyQueue_.insert(keyQueue_.end(), translated_.begin(), translated_.end());
    news |= !translated_.empty();
  }
  return news;
}

uint64_t WebHost::pageClocks() {
  return pageClocksAfter(pageNow() - startMilliseconds_);
}

uint64_t WebHost::nowClocks() {
  uint64_t page = pageClocks();
  return sound_.now(workletProgress(page), page);
}

uint32_t WebHost::timeOfDayCentiseconds() {
  if (options_.clockCentiseconds)
    return centisecondsAfter(*options_.clockCentiseconds, nowClocks());
  return localTimeOfDayCentiseconds();
}

uint64_t WebHost::clockStepClocks(uint32_t steps) {
  uint64_t now = nowClocks();
  if (options_.clockCentiseconds) return centisecondStepClocks(now, steps);
  return localCentisecondStepClocks(now, steps);
}

void WebHost::waitUntil(uint64_t deadlineClocks) {
  for (bool first = true;; first = false) {
    // A deadline that has come ends the wait there, whatever else came meanwhile: a key
    // that woke a program that was late must not take it past its deadline, where the
    // tone player would have queued its next record.
    bool news = takePageEvents();
    uint64_t page = pageClocks();
    if (sound_.reach(deadlineClocks, workletProgress(page), page)) return;
    if (news) {
      sound_.catchUp(workletProgress(page), page);
      return;
    }
    // The worklet follows the page's clock, so the timeline gets to the deadline when the
    // page's clock does; there is no device to look at in between.
    double milliseconds = -1;
    if (deadlineClocks != kNoDeadline) {
      milliseconds =
          static_cast<double>(deadlineClocks - std::min(deadlineClocks, page)) * 1000.0 / kTimerHz;
      // A browser that rounds a timer's time down wakes the program early; what is left
      // is then waited in whole milliseconds, so that it never wakes for nothing again.
      if (!first) milliseconds = std::ceil(milliseconds);
    }
    pageSleep(milliseconds);
    if (options_.trace) writeSoundTrace();
  }
}

void WebHost::keyRead(const std::string& key) {
  if (options_.trace) writeTraceLine(readTraceText(key));
}

void WebHost::message(const std::string& text) {
  pageMessage(text.c_str());
}

int WebHost::shutDown(int status, EndReason reason) {
  if (options_.trace) {
    writeSoundTrace();
    writeTraceLine(endTraceText(status, reason));
  }
  pageEnded(status, endReasonName(reason));
  return status;
}

void WebHost::writeSoundTrace() {
  for (const SoundTraceLine& line : soundTrace_.takeLinesUpTo(periodNow()))
    pageTrace(traceLine(line.period, line.text).c_str());
}

void WebHost::writeTraceLine(const std::string& text) {
  pageTrace(traceLine(periodNow(), text).c_str());
}

}  // namespace keytoy
