#include "e2e/support/pulse_server.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>

namespace keytoy {

namespace {

constexpr int kStartLimitMs = 10000;

}  // namespace

std::string PulseServer::missingTools() {
  return missingProgram({"pulseaudio", "pactl", "parec"});
}

PulseServer::PulseServer() {
  mkdir(dir_.file("runtime").c_str(), 0700);
  mkdir(dir_.file("home").c_str(), 0700);
}

PulseServer::~PulseServer() {
  if (server_) {
    resume();
    server_->stop();
  }
}

bool PulseServer::start(std::string& why) {
  // The sink with its default options, as a desktop has it: it holds back the first
  // stream's start for a second or more.
  server_ = std::make_unique<Child>(
      "pulseaudio",
      std::vector<std::string>{
          "--daemonize=no", "--exit-idle-time=-1", "-n", "--log-target=stderr", "-L",
          "module-native-protocol-unix auth-anonymous=1 socket=" + dir_.file("native"), "-L",
          "module-null-sink sink_name=toy rate=48000 channels=1 format=s16le"},
      std::vector<std::string>{"HOME=" + dir_.file("home"),
                               "XDG_RUNTIME_DIR=" + dir_.file("runtime"), "DISPLAY",
                               "DBUS_SESSION_BUS_ADDRESS=disabled:"},
      dir_.file("server.log"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!server_->running()) break;
    if (shell("PULSE_SERVER=unix:" + dir_.file("native") + " pactl info >/dev/null 2>&1") == 0)
      return true;
    sleepMs(50);
  }
  why = "PulseAudio did not start: " + readFile(dir_.file("server.log"));
  return false;
}

std::vector<std::string> PulseServer::clientEnvironment() const {
  // No client may start a server of its own when this one is gone.
  return {"PULSE_SERVER=unix:" + dir_.file("native"), "PULSE_CLIENTCONFIG=/dev/null",
          "PULSE_RUNTIME_PATH=" + dir_.file("runtime")};
}

bool PulseServer::addAndRemoveAnotherOutput() {
  // Removed by its module's number: by name, the toy's sink's module would go with it.
  const std::string pactl = "PULSE_SERVER=unix:" + dir_.file("native") + " pactl ";
  return shell("m=$(" + pactl + "load-module module-null-sink sink_name=other) && sleep 0.3 && " +
               pactl + "unload-module \"$m\"") == 0;
}

std::unique_ptr<Child> PulseServer::record(const std::string& rawPath) {
  std::string command =
      "exec parec -d toy.monitor --rate=48000 --channels=1 --format=s16le "
      "--latency-msec=20 >" +
      rawPath;
  std::vector<std::string> environment = clientEnvironment();
  return std::make_unique<Child>("/bin/sh", std::vector<std::string>{"-c", command}, environment,
                                 dir_.file("parec.log"));
}

void PulseServer::stopRecording(std::unique_ptr<Child>& recorder) {
  if (!recorder) return;
  recorder->sendSignal(SIGINT);
  int status = 0;
  if (!recorder->waitForExit(5000, status)) recorder->stop();
  recorder.reset();
}

void PulseServer::kill() {
  if (!server_) return;
  server_->sendSignal(SIGKILL);
  int status = 0;
  server_->waitForExit(5000, status);
  server_.reset();
}

void PulseServer::freeze() {
  if (server_) server_->sendSignal(SIGSTOP);
}

void PulseServer::resume() {
  if (server_) server_->sendSignal(SIGCONT);
}

}  // namespace keytoy
