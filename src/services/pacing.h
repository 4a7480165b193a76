// How the scenes pace themselves against a child hammering the keyboard.
#pragma once

namespace keytoy {

// Returns once one key press has been read; its value is ignored.
void waitForKey();
// Throws away every key press waiting in the keyboard buffer.
void flushKeyboard();
// Waits the given time while throwing away key presses, across midnight too.
void pauseFor(float seconds);

}  // namespace keytoy
