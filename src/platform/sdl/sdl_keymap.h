// The keyboard of the desktop: SDL scancodes turned into the PC keyboard's scan code
// set 1. Scancodes name a key by its place on the keyboard, not by the letter printed
// on it, so the quit key's Q is the key in the Q place on every layout. This header is
// SDL-free: a scancode is passed as the plain number SDL gives it (the USB usage id),
// and the places are the seam's (key_positions.h), which every back end shares.
#pragma once

#include <optional>

#include "platform/host.h"
#include "platform/key_positions.h"

namespace keytoy {

// The set-1 key in the place of an SDL scancode; none for keys a PC keyboard lacks and
// for Pause, which sends a sequence of its own. SDL's key downs and ups go through the
// seam's KeyPositionTranslator, which takes scancodes as they stand.
std::optional<Set1Key> set1KeyForSdlScancode(int sdlScancode);

}  // namespace keytoy
