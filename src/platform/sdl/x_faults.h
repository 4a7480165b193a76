// How the toy meets the X server's faults. Xlib's own handlers end the process: a
// protocol error with a dump of the failed request and status 1, a lost connection with
// a line and status 1. The toy's own handlers keep a protocol error to themselves (the
// error that matters, a window destroyed by another program, is also told as an event,
// which the host acts on) and hand a lost connection to the host, or, once the host is
// ending, let the toy end as it was going to. SDL-free header.
#pragma once

struct SDL_Window;
union SDL_Event;

namespace keytoy {

// Installs the toy's handlers, before the first X connection opens: SDL keeps the error
// handler it finds when it starts and passes every error on to it.
void catchXFaults();

// On X11, while a handler is set, the end of the connection to the display (the desktop
// session ended) calls it, and it must not return. With none set the connection is
// marked dead and calls on it return at once, on the connections keepGoingWhenLost()
// was given.
void onDisplayConnectionLost(void (*handler)());
// For each X connection of the toy's own (a Display*): its loss, while no handler is
// set, does not end the process.
void keepGoingWhenLost(void* display);
// The same for the connection SDL drew the window on, where that is X11.
void keepGoingWhenLost(SDL_Window* window);

// Whether the event is the X server's word that the window was destroyed by another
// program: the toy destroys its windows only through SDL, and asks about the window it
// has now. SDL's window-system events must be on.
bool destroysXWindow(const SDL_Event& event, SDL_Window* window);
// Before SDL lets go of a window destroyed from outside: SDL hides a window it thinks
// shown before destroying it, and waits for the X server to say it was unmapped, which
// the server never says of a window that is gone. This says it in the server's stead.
void tellSdlTheXWindowIsUnmapped(SDL_Window* window);

}  // namespace keytoy
