// One run of a program under test on the benchmark's X server, measured as a person
// would notice it: how long until its first picture stands still, how much CPU it takes
// while its tune plays and while a child mashes keys (the X server's as well), how often
// it wakes when nothing happens, how long a key takes to change the screen, and how much
// memory it holds.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "probe/press_plan.h"
#include "probe/probe.h"

namespace keytoy::bench {

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

Clock::time_point after(Clock::time_point from, double seconds) {
  return from + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void sleepSeconds(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// ---- The program under test and its counters in /proc ---------------------------------

// The CPU time of any process of this user, child or not, from the kernel's own clock for
// it: the X server's share of the drawing is measured so. Negative when it cannot be read.
double processCpuSeconds(pid_t pid) {
  clockid_t clock{};
  timespec now{};
  if (pid <= 0 || clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0)
    return -1;
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

class Program {
 public:
  // Starts the program with standard input and output on /dev/null, so that it reads
  // its keys from the window, and standard error into the given file.
  bool start(const std::vector<std::string>& argv, const std::string& stderrPath) {
    startedAt_ = Clock::now();
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      int null = open("/dev/null", O_RDWR);
      int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(err >= 0 ? err : null, STDERR_FILENO);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    clockid_t cpuClock{};
    hasCpuClock_ = clock_getcpuclockid(pid_, &cpuClock) == 0;
    cpuClock_ = cpuClock;
    return true;
  }

  ~Program() { stop(); }

  Clock::time_point startedAt() const { return startedAt_; }
  pid_t pid() const { return pid_; }

  bool running() {
    if (pid_ <= 0 || reaped_) return false;
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      reaped_ = true;
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      return false;
    }
    return true;
  }

  // The program's own exit status once it ended within the time limit; -1 otherwise.
  int waitForExit(double limitSeconds) {
    Clock::time_point deadline = after(Clock::now(), limitSeconds);
    while (running() && Clock::now() < deadline) sleepSeconds(0.01);
    return reaped_ ? status_ : -1;
  }

  // Ends the program by force if it is still there: SIGTERM, then SIGKILL.
  void stop() {
    if (!running()) return;
    kill(pid_, SIGTERM);
    if (waitForExit(2.0) >= 0) return;
    kill(pid_, SIGKILL);
    waitForExit(2.0);
  }

  // Every thread's CPU time together, from the kernel's own clock for the process, which
  // keeps the time of threads that have already ended.
  double cpuSeconds() const {
    timespec now{};
    if (!hasCpuClock_ || clock_gettime(cpuClock_, &now) != 0) return 0;
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
  }

  // A field of /proc/PID/status in its own unit (kB for memory), or -1.
  long statusField(const std::string& name) const {
    return fieldOf("/proc/" + std::to_string(pid_) + "/status", name);
  }

  // The context switches of every thread, voluntary and not: each one is the thread
  // going to sleep or being put aside, so their count is the count of wake-ups.
  long contextSwitches() const {
    long total = 0;
    std::string taskDir = "/proc/" + std::to_string(pid_) + "/task";
    DIR* dir = opendir(taskDir.c_str());
    if (!dir) return 0;
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::string path = taskDir + "/" + entry->d_name + "/status";
      total += std::max(0L, fieldOf(path, "voluntary_ctxt_switches"));
      total += std::max(0L, fieldOf(path, "nonvoluntary_ctxt_switches"));
    }
    closedir(dir);
    return total;
  }

  void noteThreads() { mostThreads_ = std::max(mostThreads_, statusField("Threads")); }
  long mostThreads() const { return mostThreads_; }

 private:
  static long fieldOf(const std::string& path, const std::string& name) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.compare(0, name.size() + 1, name + ":") == 0)
        return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    }
    return -1;
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  bool hasCpuClock_ = false;
  clockid_t cpuClock_{};
  long mostThreads_ = 0;
  Clock::time_point startedAt_;
};

// ---- The screen, read through shared memory ----------------------------------------------

// One whole-screen image in a shared memory segment: the server copies the screen into it
// without sending the pixels through the socket, so a grab of a large screen takes about
// a millisecond.
class ScreenImage {
 public:
  ScreenImage() = default;
  ScreenImage(const ScreenImage&) = delete;
  ScreenImage& operator=(const ScreenImage&) = delete;
  ~ScreenImage() { release(); }

  // Lets go of the segment; the display must still be open.
  void release() {
    if (attached_) XShmDetach(display_, &segment_);
    if (image_) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
    if (segment_.shmaddr && segment_.shmaddr != reinterpret_cast<char*>(-1))
      shmdt(segment_.shmaddr);
    segment_.shmaddr = nullptr;
    attached_ = false;
    image_ = nullptr;
  }

  bool create(Display* display, int width, int height) {
    display_ = display;
    int screen = DefaultScreen(display);
    image_ =
        XShmCreateImage(display, DefaultVisual(display, screen),
                        static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                        &segment_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image_) return false;
    bytes_ = static_cast<size_t>(image_->bytes_per_line) * static_cast<size_t>(image_->height);
    segment_.shmid = shmget(IPC_PRIVATE, bytes_, IPC_CREAT | 0600);
    if (segment_.shmid < 0) return false;
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    // Marked for removal at once: the segment goes when both sides let go, even if the
    // probe is killed.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (segment_.shmaddr == reinterpret_cast<char*>(-1)) return false;
    segment_.readOnly = False;
    if (!XShmAttach(display, &segment_)) return false;
    XSync(display, False);
    attached_ = true;
    return true;
  }

  // Copies the screen into the image; `at` is the middle of the round trip, when the
  // server read the screen give or take half a grab.
  bool grab(Clock::time_point& at) {
    Clock::time_point before = Clock::now();
    bool ok = XShmGetImage(display_, DefaultRootWindow(display_), image_, 0, 0, AllPlanes);
    Clock::time_point done = Clock::now();
    at = before + (done - before) / 2;
    return ok;
  }

  bool sameAs(const ScreenImage& other) const {
    return bytes_ == other.bytes_ && std::memcmp(image_->data, other.image_->data, bytes_) == 0;
  }
  bool sameAs(const std::vector<char>& pixels) const {
    return pixels.size() == bytes_ && std::memcmp(image_->data, pixels.data(), bytes_) == 0;
  }
  std::vector<char> copy() const { return std::vector<char>(image_->data, image_->data + bytes_); }

 private:
  Display* display_ = nullptr;
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
  size_t bytes_ = 0;
  bool attached_ = false;
};

// The screen as the probe sees it: two grabs to compare, the X server's reports of
// drawing (DAMAGE) so that the screen is grabbed only when something was drawn, and a
// keyboard through XTEST.
class Screen {
 public:
  bool open(std::string& error) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
      error = "cannot open the display";
      return false;
    }
    int event = 0, errorBase = 0, major = 0, minor = 0;
    if (!XShmQueryExtension(display_)) {
      error = "the X server has no MIT-SHM";
      return false;
    }
    if (!XTestQueryExtension(display_, &event, &errorBase, &major, &minor)) {
      error = "the X server has no XTEST";
      return false;
    }
    if (!XDamageQueryExtension(display_, &damageEventBase_, &errorBase)) {
      error = "the X server has no DAMAGE";
      return false;
    }
    // Drawing into any window is damage to the root window it shows on. One report
    // comes each time the damage goes from nothing to something.
    damage_ = XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportNonEmpty);
    XWindowAttributes root{};
    XGetWindowAttributes(display_, DefaultRootWindow(display_), &root);
    if (!current_.create(display_, root.width, root.height) ||
        !other_.create(display_, root.width, root.height)) {
      error = "cannot share memory with the X server";
      return false;
    }
    return true;
  }
  ~Screen() {
    current_.release();
    other_.release();
    if (damage_) XDamageDestroy(display_, damage_);
    if (display_) XCloseDisplay(display_);
  }

  // The newest grab and the one before it; swap() makes the newest the older.
  ScreenImage& newest() { return *newest_; }
  ScreenImage& older() { return *older_; }
  void swap() { std::swap(newest_, older_); }

  // Forgets what was drawn so far: the next report is of drawing from now on.
  void forgetDamage() {
    XDamageSubtract(display_, damage_, None, None);
    XSync(display_, False);
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
    }
  }

  // Waits until something is drawn or the deadline passes; `at` is when the report came.
  // The damage is then forgotten, so that the next report is of later drawing.
  bool waitForDamage(Clock::time_point deadline, Clock::time_point& at) {
    for (;;) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == damageEventBase_ + XDamageNotify) {
          at = Clock::now();
          XDamageSubtract(display_, damage_, None, None);
          XFlush(display_);
          return true;
        }
      }
      Clock::time_point now = Clock::now();
      if (now >= deadline) return false;
      auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      pollfd connection{ConnectionNumber(display_), POLLIN, 0};
      poll(&connection, 1, static_cast<int>(std::min<long long>(waitMs + 1, 1000)));
    }
  }

  // Sends a key as a keyboard would, through XTEST, as xdotool does.
  void key(KeySym symbol, bool down) {
    KeyCode code = XKeysymToKeycode(display_, symbol);
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XFlush(display_);
  }

 private:
  Display* display_ = nullptr;
  int damageEventBase_ = 0;
  Damage damage_ = 0;
  ScreenImage current_;
  ScreenImage other_;
  ScreenImage* newest_ = &current_;
  ScreenImage* older_ = &other_;
};

// ---- The run -----------------------------------------------------------------------------

struct Options {
  // full, startup (the first picture and memory), memory, mash (a child at the keys from
  // the start)
  std::string mode = "full";
  std::string outPath;
  std::string stderrPath = "/dev/null";
  std::string tracePath;  // a headless trace of the same run, for when keys are read
  std::string pidPath;    // where the program's process id goes, for a clean-up from outside
  int presses = 10;
  double floorGapSeconds = 0.3;
  double settleSeconds = 0.5;
  double tuneSeconds = 5.0;
  double idleStartSeconds = 12.0;
  double idleSeconds = 5.0;
  double mashSeconds = 8.0;
  double mashRateHz = 20.0;
  unsigned mashSeed = 1;
  pid_t serverPid = -1;  // the X server, whose CPU a mash measures too
  double pressTimeoutSeconds = 1.5;
  std::vector<std::string> program;
};

bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
  size_t i = 0;
  auto value = [&](double& into) {
    if (i + 1 >= args.size()) return false;
    into = std::strtod(args[++i].c_str(), nullptr);
    return true;
  };
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    double number = 0;
    if (arg == "--") {
      options.program.assign(args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (i + 1 >= args.size()) {
      error = "no value for " + arg;
      return false;
    }
    if (arg == "--mode") {
      options.mode = args[++i];
    } else if (arg == "--out") {
      options.outPath = args[++i];
    } else if (arg == "--stderr") {
      options.stderrPath = args[++i];
    } else if (arg == "--pid-file") {
      options.pidPath = args[++i];
    } else if (arg == "--trace") {
      options.tracePath = args[++i];
    } else if (arg == "--presses" && value(number)) {
      options.presses = static_cast<int>(number);
    } else if (arg == "--idle-start" && value(number)) {
      options.idleStartSeconds = number;
    } else if (arg == "--mash-seconds" && value(number)) {
      options.mashSeconds = number;
    } else if (arg == "--seed" && value(number)) {
      options.mashSeed = static_cast<unsigned>(number);
    } else if (arg == "--server-pid" && value(number)) {
      options.serverPid = static_cast<pid_t>(number);
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  if (options.program.empty()) error = "no program after --";
  if (options.outPath.empty()) error = "no --out";
  return error.empty();
}

class Run {
 public:
  Run(const Options& options, Screen& screen) : options_(options), screen_(screen) {}

  int go() {
    Clock::time_point ignored;
    screen_.forgetDamage();
    if (!screen_.newest().grab(ignored)) return fail("cannot read the screen");
    std::vector<char> before = screen_.newest().copy();
    if (!program_.start(options_.program, options_.stderrPath))
      return fail("cannot start the program");
    if (!options_.pidPath.empty()) std::ofstream(options_.pidPath) << program_.pid() << "\n";
    if (options_.mode == "memory") {
      idleFor(4.0);
      return finish();
    }
    if (options_.mode == "mash") {
      if (!waitForFirstDrawing(before)) return fail("nothing was ever drawn");
      mash();
      return finish();
    }
    Clock::time_point shown;
    if (!waitForSettledPicture(before, shown)) return fail("the first picture never settled");
    record("startup_ms", 1000.0 * secondsBetween(program_.startedAt(), shown));
    if (options_.mode == "full") {
      measureCpu("tune_cpu_percent", Clock::now(), after(shown, options_.tuneSeconds));
      measureWakeUps(after(shown, options_.idleStartSeconds));
      measureLatency();
    }
    return finish();
  }

 private:
  int fail(const std::string& why) {
    std::fprintf(stderr, "keytoy_bench_probe: %s: %s\n", options_.program.front().c_str(),
                 why.c_str());
    record("failed", 1);
    flush();
    return 1;
  }

  void record(const std::string& name, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    results_ += name + " " + text + "\n";
  }

  void flush() {
    std::ofstream out(options_.outPath);
    out << results_;
  }

  // Sleeps, glancing at the thread count now and then, which costs the program nothing.
  void idleUntil(Clock::time_point until) {
    while (Clock::now() < until) {
      program_.noteThreads();
      sleepSeconds(std::min(0.2, secondsBetween(Clock::now(), until)));
    }
  }
  void idleFor(double seconds) { idleUntil(after(Clock::now(), seconds)); }

  // Watches the screen until the picture has stood still for the settle time and
  // differs from the screen before the start; `shown` is when its first frame was
  // drawn. The screen is grabbed only after drawing, so the watching leaves the X server
  // to the program while it starts.
  bool waitForSettledPicture(const std::vector<char>& before, Clock::time_point& shown) {
    constexpr double kLimitSeconds = 20.0;
    Clock::time_point deadline = after(program_.startedAt(), kLimitSeconds);
    Clock::time_point lastChange = program_.startedAt();
    bool changed = false;
    screen_.swap();  // the older image holds the screen before the start
    while (Clock::now() < deadline && program_.running()) {
      Clock::time_point drawnAt;
      Clock::time_point settleBy = after(lastChange, options_.settleSeconds);
      if (!screen_.waitForDamage(std::min(deadline, settleBy), drawnAt)) {
        if (changed && !screen_.older().sameAs(before) && Clock::now() >= settleBy) {
          shown = lastChange;
          return true;
        }
        continue;
      }
      Clock::time_point grabbedAt;
      if (!screen_.newest().grab(grabbedAt)) return false;
      if (!screen_.newest().sameAs(screen_.older())) {
        lastChange = drawnAt;
        changed = true;
        screen_.swap();
      }
    }
    return false;
  }

  // Waits until the program's first drawing changes the screen: the first scene plays
  // from the start, and a child does not wait for it to end.
  bool waitForFirstDrawing(const std::vector<char>& before) {
    Clock::time_point deadline = after(program_.startedAt(), 20.0);
    while (Clock::now() < deadline && program_.running()) {
      Clock::time_point drawnAt, grabbedAt;
      if (!screen_.waitForDamage(deadline, drawnAt)) continue;
      if (!screen_.newest().grab(grabbedAt)) return false;
      if (!screen_.newest().sameAs(before)) return true;
    }
    return false;
  }

  void measureCpu(const std::string& name, Clock::time_point from, Clock::time_point until) {
    double cpuBefore = program_.cpuSeconds();
    idleUntil(until);
    double wall = secondsBetween(from, Clock::now());
    if (wall > 0) record(name, 100.0 * (program_.cpuSeconds() - cpuBefore) / wall);
  }

  void measureWakeUps(Clock::time_point from) {
    idleUntil(from);
    long switchesBefore = program_.contextSwitches();
    Clock::time_point start = Clock::now();
    idleFor(options_.idleSeconds);
    double wall = secondsBetween(start, Clock::now());
    record("idle_wakeups_per_s",
           static_cast<double>(program_.contextSwitches() - switchesBefore) / wall);
  }

  // Waits until nothing has been drawn for a moment, so that a change after the press is
  // the press's, and keeps the still screen to compare with.
  bool screenStill() {
    constexpr double kStillSeconds = 0.05;
    Clock::time_point deadline = after(Clock::now(), 3.0);
    screen_.forgetDamage();
    while (Clock::now() < deadline) {
      Clock::time_point drawnAt;
      if (!screen_.waitForDamage(after(Clock::now(), kStillSeconds), drawnAt)) break;
    }
    Clock::time_point at;
    screen_.older().grab(at);
    return Clock::now() < deadline;
  }

  // Presses a key in a key wait and waits for drawing that changes a pixel; the key is
  // released after 20 ms, long before the keyboard's auto-repeat would start. The time
  // runs from the moment the press is sent to the X server's report of the drawing.
  // Negative when nothing changed.
  double pressAndTime(KeySym symbol, double timeoutSeconds) {
    constexpr double kHoldSeconds = 0.02;
    Clock::time_point pressed = Clock::now();
    screen_.key(symbol, true);
    Clock::time_point releaseAt = after(pressed, kHoldSeconds);
    bool released = false;
    double latency = -1;
    Clock::time_point deadline = after(pressed, timeoutSeconds);
    while (latency < 0 && Clock::now() < deadline) {
      Clock::time_point drawnAt;
      bool drawn = screen_.waitForDamage(released ? deadline : releaseAt, drawnAt);
      if (!released && Clock::now() >= releaseAt) {
        screen_.key(symbol, false);
        released = true;
      }
      if (!drawn) continue;
      Clock::time_point grabbedAt;
      screen_.newest().grab(grabbedAt);
      if (!screen_.newest().sameAs(screen_.older()))
        latency = 1000.0 * secondsBetween(pressed, drawnAt);
    }
    if (!released) {
      sleepSeconds(secondsBetween(Clock::now(), releaseAt));
      screen_.key(symbol, false);
    }
    return latency;
  }

  void measureLatency() {
    std::vector<PlannedPress> plan;
    if (!options_.tracePath.empty()) {
      std::ifstream trace(options_.tracePath);
      plan = planPresses(keyReadSeconds(trace), options_.presses);
    } else {
      // The floor is in a key wait whenever it is not drawing.
      plan.assign(static_cast<size_t>(options_.presses), {options_.floorGapSeconds, true});
    }
    int unchanged = 0, restless = 0, emptyPasses = 0;
    for (size_t k = 0; k < plan.size(); ++k) {
      if (!screenStill()) ++restless;
      Clock::time_point pressedAt = Clock::now();
      double latency = pressAndTime(XK_space, plan[k].changesPicture ? options_.pressTimeoutSeconds
                                                                     : plan[k].waitAfterSeconds);
      if (!plan[k].changesPicture) {
        ++emptyPasses;
      } else if (latency < 0) {
        ++unchanged;
      } else {
        record("latency_ms", latency);
        if (k == 0) record("first_latency_ms", latency);
      }
      idleUntil(after(pressedAt, plan[k].waitAfterSeconds));
    }
    record("presses", static_cast<double>(plan.size()));
    record("presses_unchanged", unchanged);
    record("presses_restless", restless);
    record("presses_empty_pass", emptyPasses);
  }

  // A child at the keyboard from the first picture on: a random letter 20 times a second,
  // each held 20 ms. Most come while a scene draws or pauses, and the toy throws them
  // away; what that costs, and what the drawing costs the X server, is the figure.
  void mash() {
    constexpr double kHoldSeconds = 0.02;
    std::mt19937 random(options_.mashSeed);
    std::uniform_int_distribution<int> letter(0, 25);
    double cpuBefore = program_.cpuSeconds();
    double serverBefore = processCpuSeconds(options_.serverPid);
    long switchesBefore = program_.contextSwitches();
    Clock::time_point start = Clock::now();
    int count = static_cast<int>(options_.mashSeconds * options_.mashRateHz);
    for (int i = 0; i < count; ++i) {
      KeySym symbol = XK_a + static_cast<KeySym>(letter(random));
      std::this_thread::sleep_until(after(start, i / options_.mashRateHz));
      screen_.key(symbol, true);
      sleepSeconds(kHoldSeconds);
      screen_.key(symbol, false);
      program_.noteThreads();
    }
    std::this_thread::sleep_until(after(start, options_.mashSeconds));
    double wall = secondsBetween(start, Clock::now());
    record("mash_cpu_percent", 100.0 * (program_.cpuSeconds() - cpuBefore) / wall);
    double serverAfter = processCpuSeconds(options_.serverPid);
    if (serverBefore >= 0 && serverAfter >= 0)
      record("mash_server_cpu_percent", 100.0 * (serverAfter - serverBefore) / wall);
    record("mash_wakeups_per_s",
           static_cast<double>(program_.contextSwitches() - switchesBefore) / wall);
  }

  // The peak memory and thread count, then the adult's quit key.
  int finish() {
    program_.noteThreads();
    long peakKb = program_.statusField("VmHWM");
    if (peakKb < 0) return fail("the program ended early");
    record("peak_rss_mib", static_cast<double>(peakKb) / 1024.0);
    record("threads", static_cast<double>(program_.mostThreads()));
    screen_.key(XK_Control_L, true);
    screen_.key(XK_Alt_L, true);
    screen_.key(XK_q, true);
    screen_.key(XK_q, false);
    screen_.key(XK_Alt_L, false);
    screen_.key(XK_Control_L, false);
    int status = program_.waitForExit(5.0);
    program_.stop();
    record("quit_status", status);
    flush();
    return 0;
  }

  const Options& options_;
  Screen& screen_;
  Program program_;
  std::string results_;
};

}  // namespace

int waitForWindowManager(const std::vector<std::string>& args) {
  double limitSeconds = args.empty() ? 30.0 : std::strtod(args[0].c_str(), nullptr) / 1000.0;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  // openbox announces itself before it manages windows, and a map request that comes in
  // between is lost; so a fresh probe window is mapped until one gets a frame.
  Window root = DefaultRootWindow(display);
  Clock::time_point deadline = after(Clock::now(), limitSeconds);
  bool framed = false;
  while (!framed && Clock::now() < deadline) {
    Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display, probe);
    XFlush(display);
    for (int i = 0; i < 30 && !framed; ++i) {
      Window rootReturn = 0, parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      if (XQueryTree(display, probe, &rootReturn, &parent, &children, &count) != 0) {
        if (children) XFree(children);
        framed = parent != root;
      }
      if (!framed) sleepSeconds(0.03);
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
  }
  XCloseDisplay(display);
  return framed ? 0 : 1;
}

int runSession(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!parseOptions(args, options, error)) {
    std::fprintf(stderr, "keytoy_bench_probe session: %s\n", error.c_str());
    return 2;
  }
  Screen screen;
  if (!screen.open(error)) {
    std::fprintf(stderr, "keytoy_bench_probe session: %s\n", error.c_str());
    return 1;
  }
  Run run(options, screen);
  return run.go();
}

int measureCpu(const std::vector<std::string>& args) {
  if (args.size() < 4 || args[2] != "--") {
    std::fputs("usage: keytoy_bench_probe cpu OUT_FILE KEY -- PROGRAM ARGS...\n", stderr);
    return 2;
  }
  std::vector<std::string> command(args.begin() + 3, args.end());
  rusage before{};
  getrusage(RUSAGE_CHILDREN, &before);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int raw = 0;
  if (pid < 0 || waitpid(pid, &raw, 0) != pid) return 1;
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
  };
  double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime) - seconds(before.ru_utime) -
               seconds(before.ru_stime);
  std::ofstream out(args[0], std::ios::app);
  out << args[1] << " " << cpu << "\n";
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1;
}

}  // namespace keytoy::bench
