// virtual_keyboard [--delay MS] [CHORD...]
//
// Presses keys on a Wayland compositor as a keyboard would, for the end-to-end tests:
// through the virtual keyboard protocol, with the US keymap of a pc105 keyboard uploaded
// first, so that every key arrives as the evdev code of the real key. A chord is a key
// or MOD+...+KEY, named as xdotool names them ("ctrl+alt+q", "Num_Lock", "super+Return");
// the modifiers go down in the order written, then the key goes down and up, then the
// modifiers go up in reverse, and chords follow each other MS milliseconds apart.
//
// With chords on the command line it presses them and exits. Without, it stays one
// keyboard, with its lock states, for as long as standard input lasts: each line is a
// list of chords, and once the compositor has taken them it answers "ok" on standard
// output (or "error: ..." for a key it cannot name). Exits with 1 when the compositor
// offers no virtual keyboard, 2 for a key it cannot name on the command line.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

// xkb numbers keys 8 above the evdev codes the protocol carries.
constexpr xkb_keycode_t kXkbKeycodeOffset = 8;
constexpr int kDefaultDelayMs = 60;
// Within a chord the keys follow each other as quickly as a hand makes them.
constexpr int kChordStepMs = 10;

struct Globals {
  wl_seat* seat = nullptr;
  zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t /*version*/) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    globals->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}

void onGlobalRemoved(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemoved};

uint32_t nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

void sleepMs(int ms) {
  timespec pause{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

// The keymap's key that gives the keysym, at its first level where one does; 0 when
// none does.
xkb_keycode_t keycodeOf(xkb_keymap* keymap, xkb_keysym_t keysym) {
  for (xkb_level_index_t level = 0; level < 2; ++level) {
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
         code <= xkb_keymap_max_keycode(keymap); ++code) {
      const xkb_keysym_t* syms = nullptr;
      int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms);
      for (int i = 0; i < count; ++i) {
        if (syms[i] == keysym) return code;
      }
    }
  }
  return 0;
}

// The short names the tests use for the left-hand modifiers, as xdotool takes them.
std::string keysymName(const std::string& name) {
  if (name == "ctrl") return "Control_L";
  if (name == "alt") return "Alt_L";
  if (name == "shift") return "Shift_L";
  if (name == "super") return "Super_L";
  return name;
}

// The keys of a chord, in the order they go down; false with a message when a name
// gives no key of the keymap.
bool parseChord(xkb_keymap* keymap, const std::string& chord, std::vector<xkb_keycode_t>& keys,
                std::string& error) {
  keys.clear();
  size_t start = 0;
  for (;;) {
    size_t plus = chord.find('+', start);
    std::string name = keysymName(chord.substr(start, plus - start));
    xkb_keysym_t keysym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
    xkb_keycode_t code = keysym == XKB_KEY_NoSymbol ? 0 : keycodeOf(keymap, keysym);
    if (code == 0) {
      error = "no key gives '" + name + "'";
      return false;
    }
    keys.push_back(code);
    if (plus == std::string::npos) return true;
    start = plus + 1;
  }
}

using Chords = std::vector<std::vector<xkb_keycode_t>>;

bool parseChords(xkb_keymap* keymap, const std::vector<std::string>& words, Chords& chords,
                 std::string& error) {
  chords.assign(words.size(), {});
  for (size_t i = 0; i < words.size(); ++i) {
    if (!parseChord(keymap, words[i], chords[i], error)) return false;
  }
  return true;
}

std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t start = line.find_first_not_of(" \t\r\n");
  while (start != std::string::npos) {
    size_t end = line.find_first_of(" \t\r\n", start);
    words.push_back(line.substr(start, end - start));
    start = end == std::string::npos ? end : line.find_first_not_of(" \t\r\n", end);
  }
  return words;
}

class Keyboard {
 public:
  Keyboard(wl_display* display, zwp_virtual_keyboard_v1* keyboard, xkb_keymap* keymap)
      : display_(display), keyboard_(keyboard), state_(xkb_state_new(keymap)) {}
  ~Keyboard() { xkb_state_unref(state_); }

  // A key goes down or up, and the compositor hears the modifier and lock state after
  // it, as it does from a real keyboard: it keeps no state of a virtual keyboard's own.
  void key(xkb_keycode_t code, bool down) {
    zwp_virtual_keyboard_v1_key(
        keyboard_, nowMs(), code - kXkbKeycodeOffset,
        down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    xkb_state_update_key(state_, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    zwp_virtual_keyboard_v1_modifiers(
        keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
        xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    wl_display_flush(display_);
  }

  // Presses the chords and returns once the compositor has handed them on: it answers
  // requests in order. False when the connection broke.
  bool press(const Chords& chords, int delayMs) {
    for (size_t i = 0; i < chords.size(); ++i) {
      if (i > 0) sleepMs(delayMs);
      chord(chords[i]);
    }
    return wl_display_roundtrip(display_) >= 0;
  }

 private:
  void chord(const std::vector<xkb_keycode_t>& keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
      key(keys[i], true);
      sleepMs(kChordStepMs);
    }
    for (size_t i = keys.size(); i-- > 0;) {
      key(keys[i], false);
      if (i > 0) sleepMs(kChordStepMs);
    }
  }

  wl_display* display_;
  zwp_virtual_keyboard_v1* keyboard_;
  xkb_state* state_;
};

// Hands the keymap to the compositor in a file of its own, with the terminating zero
// that wl_keyboard keymaps carry.
bool uploadKeymap(zwp_virtual_keyboard_v1* keyboard, xkb_keymap* keymap) {
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (!text) return false;
  size_t size = std::strlen(text) + 1;
  int fd = memfd_create("keytoy-keymap", MFD_CLOEXEC);
  bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
  std::free(text);
  if (written)
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<uint32_t>(size));
  if (fd >= 0) close(fd);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  int delayMs = kDefaultDelayMs;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--delay") == 0) {
    delayMs = std::atoi(argv[2]);
    first = 3;
  }

  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap =
      context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
  if (!keymap) {
    std::fprintf(stderr, "virtual_keyboard: cannot compile the US keymap\n");
    return 1;
  }
  std::vector<std::string> words(argv + first, argv + argc);
  Chords chords;
  std::string error;
  if (!parseChords(keymap, words, chords, error)) {
    std::fprintf(stderr, "virtual_keyboard: %s\n", error.c_str());
    return 2;
  }

  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "virtual_keyboard: cannot connect to the Wayland display\n");
    return 1;
  }
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  wl_display_roundtrip(display);
  if (!globals.seat || !globals.manager) {
    std::fprintf(stderr, "virtual_keyboard: the compositor offers no %s\n",
                 globals.seat ? "virtual keyboard" : "seat");
    return 1;
  }
  zwp_virtual_keyboard_v1* device =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
  if (!uploadKeymap(device, keymap)) {
    std::fprintf(stderr, "virtual_keyboard: cannot hand over the keymap\n");
    return 1;
  }
  // The focused program learns the new keyboard's keymap before its first key.
  wl_display_roundtrip(display);

  bool delivered = true;
  {
    Keyboard keyboard(display, device, keymap);
    if (!words.empty()) {
      sleepMs(delayMs);
      delivered = keyboard.press(chords, delayMs);
    } else {
      std::printf("ready\n");
      std::fflush(stdout);
      char line[4096];
      while (delivered && std::fgets(line, sizeof line, stdin)) {
        if (!parseChords(keymap, splitWords(line), chords, error)) {
          std::printf("error: %s\n", error.c_str());
        } else {
          delivered = keyboard.press(chords, delayMs);
          std::printf(delivered ? "ok\n" : "error: the compositor refused the keys\n");
        }
        std::fflush(stdout);
      }
    }
  }
  zwp_virtual_keyboard_v1_destroy(device);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  if (!delivered) {
    std::fprintf(stderr, "virtual_keyboard: the compositor refused the keys\n");
    return 1;
  }
  return 0;
}
