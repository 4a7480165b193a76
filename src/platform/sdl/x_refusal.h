// Why the X server that DISPLAY names refused the toy's connection, for the one line
// that says the display cannot be opened. SDL-free.
#pragma once

#include <string>

namespace keytoy {

// The reason the server gave (as "Authorization required, but no authorization protocol
// specified" for a wrong XAUTHORITY), when a server answers there and refuses; empty
// when DISPLAY is unset, nothing answers there, or the server accepts.
std::string xServerRefusal();

}  // namespace keytoy
