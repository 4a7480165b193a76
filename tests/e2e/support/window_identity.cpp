// What the desktop reads of a window to tie it to its menu entry and draw its icon.
// Xlib's macros come after the test framework's headers, which the session's brings.
#include "e2e/support/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace keytoy {

XSession::WindowClass XSession::windowClass(unsigned long window) {
  auto* display = static_cast<Display*>(connection_);
  WindowClass found;
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0) return found;
  if (hint.res_name) found.instance = hint.res_name;
  if (hint.res_class) found.className = hint.res_class;
  XFree(hint.res_name);
  XFree(hint.res_class);
  return found;
}

RgbImage XSession::windowIcon(unsigned long window) {
  auto* display = static_cast<Display*>(connection_);
  RgbImage icon;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Width, height, then that many pixels; more pictures may follow. Xlib hands 32-bit
  // items over as longs.
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20,
                         False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data && format == 32 && count >= 2) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    const unsigned long width = items[0], height = items[1];
    if (width > 0 && height > 0 && width * height <= count - 2) {
      icon.width = static_cast<int>(width);
      icon.height = static_cast<int>(height);
      for (unsigned long i = 0; i < width * height; ++i) {
        icon.pixels.push_back(static_cast<uint32_t>(items[2 + i] & 0xFFFFFF));
        icon.alpha.push_back(static_cast<uint8_t>((items[2 + i] >> 24) & 0xFF));
      }
    }
  }
  if (data) XFree(data);
  return icon;
}

}  // namespace keytoy
