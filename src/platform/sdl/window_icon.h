// The toy's icon on its windows, for the task bars and switchers that take a window's
// own icon (X11's _NET_WM_ICON) rather than its menu entry's. The picture is the menu
// entry's icon, made at build time from the toy's first scene as the packaged icons are
// (window_icon_pixels.h). SDL-free header.
#pragma once

struct SDL_Window;

namespace keytoy {

void setWindowIcon(SDL_Window* window);

}  // namespace keytoy
