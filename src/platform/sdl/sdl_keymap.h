// The keyboard of the desktop: SDL scancodes turned into the PC keyboard's scan code
// set 1. Scancodes name a key by its place on the keyboard, not by the letter printed
// on it, so the quit key's Q is the key in the Q place on every layout. SDL numbers its
// scancodes by the USB usage ids (sdl_keymap.cpp holds it to that), so its key downs
// and ups go through the seam's KeyPositionTranslator (key_positions.h), which every
// back end shares, with the scancodes as they stand. This header is SDL-free.
#pragma once

#include "platform/key_positions.h"
