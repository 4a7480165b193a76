// The one name the desktop knows the toy by: the id of its menu entry
// (org.keytoy.keytoy.desktop) and of its software centre entry, and the class of its
// windows on X11 and their app_id on Wayland. A dock or a task switcher ties a window to
// its menu entry, and shows the entry's icon, only when the names are the same.
// SDL-free header.
#pragma once

namespace keytoy {

constexpr char kDesktopName[] = "org.keytoy.keytoy";

// Gives every window SDL makes from now on the desktop name. SDL 2 takes it from the
// environment, SDL 3 (and SDL 2 over it) from a hint; a name the user has set there
// already stays. Called before SDL's video starts, and before SDL starts any thread.
void nameWindowsForTheDesktop();

}  // namespace keytoy
