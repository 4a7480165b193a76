#include "e2e/support/wayland_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "e2e/support/x_session.h"
#include "support/process.h"

namespace keytoy {

namespace {

constexpr int kStartLimitMs = 10000;
constexpr int kKeysLimitMs = 10000;
constexpr int kPollMs = 30;
// The user and group (nobody, nogroup) an unprivileged compositor runs as when the test
// runs as root.
constexpr int kUnprivilegedId = 65534;

bool runningAsRoot() {
  return geteuid() == 0;
}

// The program and its arguments, run as the unprivileged user when the test is root.
std::vector<std::string> unprivileged(const std::string& program,
                                      const std::vector<std::string>& args) {
  std::vector<std::string> line;
  if (runningAsRoot())
    line = {"setpriv", "--reuid=" + std::to_string(kUnprivilegedId),
            "--regid=" + std::to_string(kUnprivilegedId), "--clear-groups"};
  line.push_back(program);
  line.insert(line.end(), args.begin(), args.end());
  return line;
}

// The name of an entry of the folder that starts with the prefix and does not end with
// the suffix left out; empty when there is none.
std::string entryNamed(const std::string& folder, const std::string& prefix,
                       const std::string& leftOut) {
  std::string found;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      bool excluded = !leftOut.empty() && name.size() >= leftOut.size() &&
                      name.compare(name.size() - leftOut.size(), leftOut.size(), leftOut) == 0;
      if (name.rfind(prefix, 0) == 0 && !excluded) found = name;
    }
    closedir(dir);
  }
  return found;
}

// The text as one word of a shell command line.
std::string shellWord(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '\t')) fields.push_back(field);
  // An empty last field leaves only its tab.
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

}  // namespace

// The virtual keyboard tool, kept running for a session so that its keyboard and lock
// states stay one; it answers each line of chords once the compositor has taken them.
class KeyboardProcess {
 public:
  KeyboardProcess(const std::vector<std::string>& environment, const std::string& stderrPath) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toChild[0], STDIN_FILENO);
      dup2(fromChild[1], STDOUT_FILENO);
      int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (err >= 0) dup2(err, STDERR_FILENO);
      for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
      for (const std::string& assignment : environment) putenv(strdup(assignment.c_str()));
      execl(KEYTOY_VIRTUAL_KEYBOARD, KEYTOY_VIRTUAL_KEYBOARD, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
    ready_ = readLine() == "ready";
  }

  ~KeyboardProcess() {
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    if (pid_ > 0) {
      int status = 0;
      for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) sleepMs(20);
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
  }

  bool press(const std::string& chords) {
    if (!ready_) return false;
    std::string line = chords + "\n";
    if (write(input_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
    return readLine() == "ok";
  }

 private:
  // One line of the tool's answer, empty when none comes in time.
  std::string readLine() {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kKeysLimitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{output_, POLLIN, 0};
      if (poll(&ready, 1, kPollMs) <= 0) continue;
      char c = 0;
      if (read(output_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return "";
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool ready_ = false;
};

WaylandSession::WaylandSession() {
  char pattern[] = "/tmp/keytoy-wayland-XXXXXX";
  if (char* made = mkdtemp(pattern)) runtimeDir_ = made;
  // The compositor keeps its sockets here and refuses a folder others can read.
  if (runningAsRoot() && chown(runtimeDir_.c_str(), kUnprivilegedId, kUnprivilegedId) != 0)
    failure_ = "cannot hand the runtime folder to the unprivileged user";
}

WaylandSession::~WaylandSession() {
  keyboard_.reset();
  compositor_.reset();
  if (!runtimeDir_.empty()) shell("rm -rf " + shellWord(runtimeDir_));
}

void WaylandSession::writeFile(const std::string& name, const std::string& text) {
  std::string path = runtimeDir_ + "/" + name;
  std::ofstream(path) << text;
  if (runningAsRoot() && chown(path.c_str(), kUnprivilegedId, kUnprivilegedId) != 0)
    failure_ = "cannot hand " + name + " to the unprivileged user";
}

void WaylandSession::start(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, bool sway) {
  if (!failure_.empty()) return;
  std::vector<std::string> line = unprivileged(program, args);
  std::vector<std::string> assignments = {"XDG_RUNTIME_DIR=" + runtimeDir_, "HOME=" + runtimeDir_,
                                          "WAYLAND_DISPLAY=", "DISPLAY="};
  assignments.insert(assignments.end(), environment.begin(), environment.end());
  compositor_ =
      std::make_unique<Child>(line.front(), std::vector<std::string>(line.begin() + 1, line.end()),
                              assignments, runtimeDir_ + "/compositor.log");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
  while (std::chrono::steady_clock::now() < deadline && compositor_->running()) {
    display_ = entryNamed(runtimeDir_, "wayland-", ".lock");
    if (sway) swaySocket_ = entryNamed(runtimeDir_, "sway-ipc.", "");
    if (!display_.empty() &&
        (!sway ||
         (!swaySocket_.empty() && shell("SWAYSOCK=" + shellWord(runtimeDir_ + "/" + swaySocket_) +
                                        " swaymsg -t get_version >/dev/null 2>&1") == 0)))
      return;
    sleepMs(kPollMs);
  }
  failure_ = program + " did not start: " + log();
}

std::unique_ptr<WaylandSession> WaylandSession::sway(int widthPixels, int heightPixels,
                                                     bool withXwayland) {
  std::unique_ptr<WaylandSession> session(new WaylandSession());
  const std::string& dir = session->runtimeDir_;
  std::string size = std::to_string(widthPixels) + "x" + std::to_string(heightPixels);
  std::string config = "output HEADLESS-1 resolution " + size + " position 0 0\n" +
                       "bindsym Mod1+Tab exec touch " + dir + "/alt-tab\n" +
                       "bindsym Mod4+Return exec touch " + dir + "/super-return\n";
  // Without Xwayland the toy can only take the Wayland way, and the test needs no X
  // socket. sway tells its own programs Xwayland's display.
  config += withXwayland ? "xwayland enable\nexec printenv DISPLAY > " + dir + "/x-display\n"
                         : "xwayland disable\n";
  session->writeFile("sway.config", config);
  session->start("sway", {"-c", dir + "/sway.config"},
                 {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"},
                 true);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
  while (withXwayland && session->failure_.empty() && session->xDisplay_.empty()) {
    std::string display = readFile(dir + "/x-display");
    if (!display.empty() && display.back() == '\n')
      session->xDisplay_ = display.substr(0, display.size() - 1);
    if (std::chrono::steady_clock::now() >= deadline) session->failure_ = "sway gave no X display";
    sleepMs(kPollMs);
  }
  return session;
}

std::unique_ptr<WaylandSession> WaylandSession::westonWithoutSeat() {
  std::unique_ptr<WaylandSession> session(new WaylandSession());
  session->start(
      "weston",
      {"--backend=headless-backend.so", "--socket=wayland-keytoy", "--idle-time=0", "--no-config"},
      {}, false);
  return session;
}

std::unique_ptr<WaylandSession> WaylandSession::cage(const std::vector<std::string>& options,
                                                     const std::vector<std::string>& program,
                                                     const std::vector<std::string>& environment) {
  std::unique_ptr<WaylandSession> session(new WaylandSession());
  std::vector<std::string> args = options;
  args.push_back("--");
  args.insert(args.end(), program.begin(), program.end());
  std::vector<std::string> assignments = {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                                          "WLR_RENDERER=pixman", "SDL_AUDIODRIVER=dummy"};
  assignments.insert(assignments.end(), environment.begin(), environment.end());
  session->start("cage", args, assignments, false);
  return session;
}

bool WaylandSession::up(std::string& why) const {
  why = failure_;
  return failure_.empty();
}

std::string WaylandSession::log() const {
  return readFile(runtimeDir_ + "/compositor.log");
}

std::vector<std::string> WaylandSession::environment(const std::vector<std::string>& more) const {
  // Under the sanitizers, the desktop's own libraries keep allocations at exit that are
  // not the toy's; the toy's own are checked by the headless and unit tests.
  std::vector<std::string> assignments = {
      "WAYLAND_DISPLAY=" + display_, "XDG_RUNTIME_DIR=" + runtimeDir_, "DISPLAY=" + xDisplay_,
      kDesktopLibraryLeaksIgnored, desktopLibraryRacesIgnored()};
  assignments.insert(assignments.end(), more.begin(), more.end());
  return assignments;
}

std::unique_ptr<Child> WaylandSession::startToy(const std::vector<std::string>& args,
                                                const std::string& stderrPath,
                                                bool asCompositorUser,
                                                const std::vector<std::string>& moreEnvironment) {
  std::vector<std::string> line = {KEYTOY_BINARY};
  line.insert(line.end(), args.begin(), args.end());
  if (asCompositorUser) line = unprivileged(KEYTOY_BINARY, args);
  std::vector<std::string> more = {"SDL_AUDIODRIVER=dummy", "HOME=" + runtimeDir_};
  more.insert(more.end(), moreEnvironment.begin(), moreEnvironment.end());
  return std::make_unique<Child>(line.front(),
                                 std::vector<std::string>(line.begin() + 1, line.end()),
                                 environment(more), stderrPath);
}

bool WaylandSession::keys(const std::string& chords) {
  if (!keyboard_)
    keyboard_ = std::make_unique<KeyboardProcess>(environment(), runtimeDir_ + "/keys.log");
  return keyboard_->press(chords);
}

RgbImage WaylandSession::screenshot(const std::string& output) {
  TempDir shots;
  std::string command = "XDG_RUNTIME_DIR=" + shellWord(runtimeDir_) +
                        " WAYLAND_DISPLAY=" + shellWord(display_) + " grim";
  if (!output.empty()) command += " -o " + shellWord(output);
  RgbImage image;
  if (shell(command + " " + shellWord(shots.file("screen.png")) + " 2>/dev/null") == 0)
    readPng(shots.file("screen.png"), image);
  return image;
}

std::string WaylandSession::swaymsg(const std::string& arguments) {
  return commandOutput("SWAYSOCK=" + shellWord(runtimeDir_ + "/" + swaySocket_) + " swaymsg " +
                       arguments + " 2>&1");
}

std::vector<SwayWindow> WaylandSession::toyWindows() {
  // Each output's windows called keytoy, wherever in its tree they are, tiled or
  // floating, Wayland's or X11's.
  std::string lines = swaymsg(
      "-t get_tree | jq -r '.nodes[] as $o | $o | .. | objects | select((.type == \"con\" or .type "
      "== \"floating_con\") and .name == \"keytoy\")"
      " | [$o.name, .rect.x, .rect.y, .rect.width, .rect.height, .fullscreen_mode, .focused,"
      " .inhibit_idle, .shell, .app_id // \"\", .window_properties.class // \"\"] | @tsv'");
  std::vector<SwayWindow> windows;
  std::stringstream stream(lines);
  std::string line;
  while (std::getline(stream, line)) {
    std::vector<std::string> f = splitTabs(line);
    if (f.size() != 11) continue;
    windows.push_back(SwayWindow{f[0], std::atoi(f[1].c_str()), std::atoi(f[2].c_str()),
                                 std::atoi(f[3].c_str()), std::atoi(f[4].c_str()), f[5] != "0",
                                 f[6] == "true", f[7] == "true", f[8], f[9], f[10]});
  }
  return windows;
}

std::vector<SwayOutput> WaylandSession::outputs() {
  std::string lines = swaymsg(
      "-t get_outputs | jq -r '.[] | [.name, .rect.x, .rect.y, .rect.width, .rect.height]"
      " | @tsv'");
  std::vector<SwayOutput> found;
  std::stringstream stream(lines);
  std::string line;
  while (std::getline(stream, line)) {
    std::vector<std::string> f = splitTabs(line);
    if (f.size() != 5) continue;
    found.push_back(SwayOutput{f[0], std::atoi(f[1].c_str()), std::atoi(f[2].c_str()),
                               std::atoi(f[3].c_str()), std::atoi(f[4].c_str())});
  }
  return found;
}

bool WaylandSession::waitForToyWindow(bool fullScreen, int timeLimitMs, SwayWindow& window) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
  for (;;) {
    for (const SwayWindow& w : toyWindows()) {
      if (w.fullScreen == fullScreen && w.focused) {
        window = w;
        return true;
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    sleepMs(kPollMs);
  }
}

bool WaylandSession::bindingFired(const std::string& name) {
  std::string path = runtimeDir_ + "/" + name;
  bool fired = access(path.c_str(), F_OK) == 0;
  if (fired) unlink(path.c_str());
  return fired;
}

}  // namespace keytoy
