// The SDL tests start SDL's video in this process, and with it the desktop libraries
// below SDL. D-Bus keeps an allocation of its own to the end of the process on purpose;
// LeakSanitizer is told so, and still reports every leak of the toy's own code.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
