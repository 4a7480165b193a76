#include "platform/sdl/lock_lights.h"

// Before Xlib, whose None macro would break it.
#include <gtest/gtest.h>
// clang-format off
#include <SDL.h>
#include <SDL_syswm.h>
// clang-format on
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace keytoy {
namespace {

// An X server of the test's own, on a display number it picks itself. Two servers that
// start side by side may pick the same number, and the one that loses ends, so a server
// that ends before it names its display is started again.
class OwnXServer {
 public:
  OwnXServer() {
    constexpr int kAttempts = 5;
    for (int attempt = 0; attempt < kAttempts && display_.empty(); ++attempt) start();
  }
  ~OwnXServer() { stop(); }
  const std::string& display() const { return display_; }

 private:
  void start() {
    int numberPipe[2];
    if (pipe(numberPipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(numberPipe[0]);
      int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      std::string fd = std::to_string(numberPipe[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(numberPipe[1]);
    // The number comes as one line; the pipe ends early only when the server does.
    std::string number;
    char byte = 0;
    while (pid_ > 0 && read(numberPipe[0], &byte, 1) == 1 && byte != '\n') number += byte;
    close(numberPipe[0]);
    if (byte == '\n' && !number.empty()) {
      display_ = ":" + number;
    } else {
      stop();
    }
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::string display_;
};

// SDL ends its own wait by sending the window a message whenever an event is queued
// during the wait; with the X server's events passed on, that message came back as an
// event queued during the next wait, which sent the next message, and the toy and the
// server kept each other busy. Once attached, none of those messages reaches the queue.
TEST(LockLights, SdlsWakeUpMessagesNeverReachTheQueue) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  OwnXServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("keytoy", 0, 0, 64, 48, SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  LockLights lights;
  lights.attach(window, DisplaySystem::X11);
  Display* display = XOpenDisplay(server.display().c_str());
  ASSERT_NE(display, nullptr);
  const Atom wakeUp = XInternAtom(display, "_SDL_WAKEUP", False);
  XCloseDisplay(display);

  const Uint32 poke = SDL_RegisterEvents(1);
  int wakeUpMessages = 0;
  auto take = [&](const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT) return;
    const XEvent& xevent = event.syswm.msg->msg.x11.event;
    if (xevent.type == ClientMessage && xevent.xclient.message_type == wakeUp) ++wakeUpMessages;
  };
  constexpr int kPokes = 5;
  for (int i = 0; i < kPokes; ++i) {
    // Pushed from another thread while the main one waits, as the toy's watchers push.
    std::thread poker([poke] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      SDL_Event event{};
      event.type = poke;
      SDL_PushEvent(&event);
    });
    SDL_Event event{};
    bool poked = false;
    // Generous limits only keep a broken wait from hanging the test.
    while (!poked && SDL_WaitEventTimeout(&event, 10000)) {
      take(event);
      poked = event.type == poke;
    }
    poker.join();
    EXPECT_TRUE(poked);
    // What the wait's end sent comes back within a round trip; the rest of the queue is
    // drained until nothing more comes for a while.
    while (SDL_WaitEventTimeout(&event, 200)) take(event);
  }
  EXPECT_EQ(wakeUpMessages, 0);
  lights.detach();
  SDL_DestroyWindow(window);
  SDL_Quit();
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace keytoy
