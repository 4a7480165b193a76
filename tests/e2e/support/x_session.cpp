#include "e2e/support/x_session.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace keytoy {

namespace {

constexpr int kStartLimitMs = 10000;
constexpr int kWindowManagerLimitMs = 60000;
constexpr int kPollMs = 30;

Display* asDisplay(void* connection) {
  return static_cast<Display*>(connection);
}

// The test asks about windows that another program may have destroyed a moment ago;
// Xlib's own handler would end the whole test run over that.
int ignoreProtocolError(Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;
}

// The first long of a root window property, 0 when it is not set.
unsigned long rootWindowProperty(Display* display, const char* name) {
  Atom property = XInternAtom(display, name, False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  unsigned long value = 0;
  if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
      data && count == 1 && format == 32)
    value = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return value;
}

}  // namespace

const char* const kDesktopLibraryLeaksIgnored = "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1";

bool sdlIsCompatOverSdl3() {
  return shell(
             "v=$(pkg-config --modversion sdl2) && [ \"${v%.*}\" = 2.32 ] && "
             "[ \"${v##*.}\" -ge 50 ]") == 0;
}

std::string desktopLibraryRacesIgnored() {
  // Under ThreadSanitizer, the desktop libraries' threads and locks are not the toy's.
  const char* threadOptions = std::getenv("TSAN_OPTIONS");
  return std::string("TSAN_OPTIONS=") + (threadOptions ? threadOptions : "") +
         ":suppressions=" KEYTOY_SOURCE_DIR "/tests/e2e/support/desktop.tsan-suppressions";
}

bool xDisplayReachable(const std::string& name) {
  Display* display = XOpenDisplay(name.c_str());
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string XSession::missingTools() {
  return missingProgram({"Xvfb", "openbox", "xdotool"});
}

XSession::XSession(int widthPixels, int heightPixels) {
  std::string screen = std::to_string(widthPixels) + "x" + std::to_string(heightPixels) + "x24";
  start("Xvfb -screen 0 " + screen + " -nolisten tcp", "Xvfb");
}

void XSession::start(const std::string& serverCommand, const std::string& serverName) {
  // The server picks a free display number and tells it through file descriptor 3.
  server_ = std::make_unique<Child>(
      "sh", std::vector<std::string>{
                "-c", "exec " + serverCommand + " -displayfd 3 3>" + dir_.file("display")});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string number = readFile(dir_.file("display"));
    if (!number.empty() && number.back() == '\n') {
      display_ = ":" + number.substr(0, number.size() - 1);
      break;
    }
    sleepMs(kPollMs);
  }
  if (display_.empty()) {
    failure_ = serverName + " did not start";
    return;
  }
  XSetErrorHandler(ignoreProtocolError);
  connection_ = XOpenDisplay(display_.c_str());
  if (!connection_) {
    failure_ = "cannot connect to " + serverName + " on " + display_;
    return;
  }
  // The window manager's own settings, not the user's.
  windowManager_ = std::make_unique<Child>(
      "openbox", std::vector<std::string>{},
      std::vector<std::string>{"DISPLAY=" + display_, "XDG_CONFIG_HOME=" + dir_.file("config")},
      dir_.file("openbox.log"));
  while (std::chrono::steady_clock::now() < deadline) {
    if (rootWindowProperty(asDisplay(connection_), "_NET_SUPPORTING_WM_CHECK") != 0) break;
    sleepMs(kPollMs);
  }
  // openbox announces itself before it manages windows; a window mapped in between,
  // while a test holds the keyboard, can stay unmanaged. So wait until it frames one,
  // which on a loaded machine can take a good while.
  auto framingDeadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowManagerLimitMs);
  if (!windowManagerFramesWindows(framingDeadline))
    failure_ = "openbox did not start: " + readFile(dir_.file("openbox.log"));
}

bool XSession::windowManagerFramesWindows(std::chrono::steady_clock::time_point deadline) {
  // A map request that reaches openbox while it is still starting is lost for good, so
  // each probe window gets a second or so before a fresh one is tried.
  constexpr int kProbePolls = 1000 / kPollMs;
  Display* display = asDisplay(connection_);
  Window root = DefaultRootWindow(display);
  while (std::chrono::steady_clock::now() < deadline) {
    Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display, probe);
    XFlush(display);
    bool framed = false;
    for (int i = 0; i < kProbePolls && !framed; ++i) {
      Window rootReturn = 0, parent = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(display, probe, &rootReturn, &parent, &children, &count) != 0) {
        if (children) XFree(children);
        framed = parent != root;
      }
      if (!framed) sleepMs(kPollMs);
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    if (framed) return true;
  }
  return false;
}

XSession::~XSession() {
  if (connection_) XCloseDisplay(asDisplay(connection_));
  otherProgram_.reset();
  windowManager_.reset();
  server_.reset();
}

bool XSession::up(std::string& why) const {
  why = failure_;
  return failure_.empty();
}

std::vector<std::string> XSession::environment(const std::vector<std::string>& more) const {
  std::vector<std::string> assignments = {
      "DISPLAY=" + display_, "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" + dir_.path(),
      kDesktopLibraryLeaksIgnored, desktopLibraryRacesIgnored()};
  assignments.insert(assignments.end(), more.begin(), more.end());
  return assignments;
}

std::unique_ptr<Child> XSession::startToy(const std::vector<std::string>& args,
                                          const std::string& stderrPath,
                                          const std::vector<std::string>& moreEnvironment,
                                          const std::vector<int>& closedDescriptors,
                                          const std::vector<int>& brokenDescriptors) {
  auto toy = std::make_unique<Child>(KEYTOY_BINARY, args, environment(moreEnvironment), stderrPath,
                                     closedDescriptors, brokenDescriptors);
  shell("DISPLAY=" + display_ +
        " timeout 10 xdotool search --sync --onlyvisible --name '^keytoy$'" + " >/dev/null 2>&1");
  return toy;
}

unsigned long XSession::toyWindow() {
  std::string id = commandOutput("DISPLAY=" + display_ +
                                 " xdotool search --onlyvisible --name '^keytoy$' 2>/dev/null");
  return id.empty() ? 0 : std::stoul(id.substr(0, id.find('\n')));
}

unsigned long XSession::activeWindow() {
  return rootWindowProperty(asDisplay(connection_), "_NET_ACTIVE_WINDOW");
}

void XSession::keys(const std::string& sequence, int delayMs) {
  shell("DISPLAY=" + display_ + " xdotool key --delay " + std::to_string(delayMs) + " " + sequence);
}

RgbImage XSession::screenshot() {
  Display* display = asDisplay(connection_);
  XWindowAttributes root{};
  XGetWindowAttributes(display, DefaultRootWindow(display), &root);
  RgbImage image;
  XImage* shot =
      XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(root.width),
                static_cast<unsigned>(root.height), AllPlanes, ZPixmap);
  if (!shot) return image;
  image.width = root.width;
  image.height = root.height;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  // The server's 24-bit true colour keeps red, green and blue in that order.
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<size_t>(y) * image.width + x] =
          static_cast<uint32_t>(XGetPixel(shot, x, y) & 0xFFFFFF);
  XDestroyImage(shot);
  return image;
}

bool XSession::pollScreen(bool (*check)(const RgbImage&, const void*), const void* context,
                          int timeLimitMs, RgbImage& last) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
  for (;;) {
    last = screenshot();
    if (check(last, context)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    sleepMs(kPollMs);
  }
}

bool XSession::keyboardCanBeGrabbed() {
  bool got = grabKeyboard();
  if (got) releaseKeyboard();
  return got;
}

bool XSession::grabKeyboard() {
  Display* display = asDisplay(connection_);
  int result = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                             GrabModeAsync, CurrentTime);
  XSync(display, False);
  return result == GrabSuccess;
}

void XSession::releaseKeyboard() {
  Display* display = asDisplay(connection_);
  XUngrabKeyboard(display, CurrentTime);
  XSync(display, False);
}

bool XSession::pointerCanBeGrabbed() {
  bool got = grabPointer();
  if (got) releasePointer();
  return got;
}

bool XSession::grabPointer() {
  Display* display = asDisplay(connection_);
  int result = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask,
                            GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  XSync(display, False);
  return result == GrabSuccess;
}

void XSession::releasePointer() {
  Display* display = asDisplay(connection_);
  XUngrabPointer(display, CurrentTime);
  XSync(display, False);
}

void XSession::askToClose(unsigned long window) {
  Display* display = asDisplay(connection_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
}

void XSession::showOtherWindow() {
  // A program of its own: closing it must not end the test's connection.
  otherProgram_ = std::make_unique<Child>(
      "xmessage", std::vector<std::string>{"-geometry", "400x300+0+0", "another program"},
      std::vector<std::string>{"DISPLAY=" + display_});
  shell("DISPLAY=" + display_ +
        " timeout 10 xdotool search --sync --onlyvisible --name '^xmessage$'" + " >/dev/null 2>&1");
}

XSession::Lights XSession::lights() {
  Display* display = asDisplay(connection_);
  auto lit = [display](const char* name) {
    Bool on = False;
    XkbGetNamedIndicator(display, XInternAtom(display, name, False), nullptr, &on, nullptr,
                         nullptr);
    return on == True;
  };
  return Lights{lit("Num Lock"), lit("Caps Lock")};
}

void XSession::setLocks(const Lights& lights) {
  Display* display = asDisplay(connection_);
  // The modifier the NumLock key has now, as the server keeps it (Xlib's own copy of the
  // key map lags behind a change the test made). Every other lock is let go: a modifier
  // that NumLock was moved away from may still be locked.
  KeyCode numLockKey = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  unsigned numLock = 0;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      if (map->modifiermap[modifier * map->max_keypermod + k] == numLockKey)
        numLock |= 1u << modifier;
    }
  }
  XFreeModifiermap(map);
  unsigned values = (lights.numLock ? numLock : 0) | (lights.capsLock ? LockMask : 0);
  XkbLockModifiers(display, XkbUseCoreKbd, 0xFF, values);
  XSync(display, False);
}

void XSession::moveNumLockTo(int modNumber) {
  const int modifierIndex = Mod1MapIndex + modNumber - 1;
  Display* display = asDisplay(connection_);
  KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  for (int modifier = 0; modifier < 8; ++modifier) {
    KeyCode* keys = map->modifiermap + modifier * map->max_keypermod;
    bool holdsNumLock =
        std::find(keys, keys + map->max_keypermod, numLock) != keys + map->max_keypermod;
    if (holdsNumLock || modifier == modifierIndex) {
      for (int k = 0; k < map->max_keypermod; ++k) keys[k] = 0;
    }
  }
  map = XInsertModifiermapEntry(map, numLock, modifierIndex);
  // The server refuses while a key of a changed modifier is down; the test's keys are up
  // a moment later.
  for (int tries = 0; tries < 50 && XSetModifierMapping(display, map) == MappingBusy; ++tries)
    sleepMs(20);
  XFreeModifiermap(map);
  XSync(display, False);
}

void XSession::setScreenSaverSeconds(int seconds) {
  Display* display = asDisplay(connection_);
  // A blanked screen is the video hardware's business: a virtual server's screenshot
  // still shows what was there.
  XSetScreenSaver(display, seconds, 0, DontPreferBlanking, AllowExposures);
  XSync(display, False);
}

XSession::Placement XSession::placement(unsigned long window) {
  Display* display = asDisplay(connection_);
  XWindowAttributes attributes{};
  Placement where;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return where;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &where.x, &where.y,
                        &child);
  where.viewable = attributes.map_state == IsViewable;
  where.width = attributes.width;
  where.height = attributes.height;
  return where;
}

void XSession::watchWindow(unsigned long window) {
  Display* display = asDisplay(connection_);
  XSelectInput(display, window, StructureNotifyMask);
  XSync(display, False);
}

bool XSession::waitForUnmapped(unsigned long window, int timeLimitMs) {
  Display* display = asDisplay(connection_);
  return eventually(
      [&] {
        XSync(display, False);
        XEvent event;
        while (XCheckWindowEvent(display, window, StructureNotifyMask, &event)) {
          if (event.type == UnmapNotify || event.type == DestroyNotify) return true;
        }
        return false;
      },
      timeLimitMs);
}

void XSession::showKeyCatcher() {
  Display* display = asDisplay(connection_);
  keyCatcher_ =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 200, 0, 0, 0xFFFFFF);
  XStoreName(display, keyCatcher_, "key catcher");
  XSelectInput(display, keyCatcher_, KeyPressMask | KeyReleaseMask);
  XMapWindow(display, keyCatcher_);
  XSync(display, False);
}

int XSession::keysCaught() {
  Display* display = asDisplay(connection_);
  XSync(display, False);
  XEvent event;
  while (XCheckWindowEvent(display, keyCatcher_, KeyPressMask | KeyReleaseMask, &event))
    ++keysCaught_;
  return keysCaught_;
}

void XSession::endWindowManager() {
  windowManager_.reset();
}

void XSessionTest::SetUp() {
  if (std::string missing = XSession::missingTools(); !missing.empty())
    GTEST_SKIP() << missing << " is needed";
  session_ = std::make_unique<XSession>(kSessionWidthPixels, kSessionHeightPixels);
  std::string why;
  ASSERT_TRUE(session_->up(why)) << why;
}

std::unique_ptr<Child> XSessionTest::startToy(const std::vector<std::string>& args,
                                              const std::string& audioDriver,
                                              std::vector<std::string> moreEnvironment,
                                              const std::vector<int>& closedDescriptors,
                                              const std::vector<int>& brokenDescriptors) {
  moreEnvironment.push_back(audioDriver.empty() ? "SDL_AUDIODRIVER"
                                                : "SDL_AUDIODRIVER=" + audioDriver);
  return session_->startToy(args, dir_.file("stderr"), moreEnvironment, closedDescriptors,
                            brokenDescriptors);
}

std::string XSessionTest::toyStderr() const {
  return readFile(dir_.file("stderr"));
}

void XSessionTest::turnLightsOff() {
  XSession::Lights lit = session_->lights();
  if (lit.numLock) session_->keys("Num_Lock");
  if (lit.capsLock) session_->keys("Caps_Lock");
}

void XSession::endServer() {
  if (connection_) XCloseDisplay(asDisplay(connection_));
  connection_ = nullptr;
  otherProgram_.reset();
  server_.reset();
  windowManager_.reset();
}

}  // namespace keytoy
