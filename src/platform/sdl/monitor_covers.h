// Full screen, the toy covers every monitor but its own with a plain black window, so
// that a child sees nothing of the desktop beside it and nothing there to reach for.
// SDL-free header.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace keytoy {

struct DisplayArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const DisplayArea&) const = default;
};

// The areas to cover: every display's but the toy's, and none that the toy's own area
// already holds (a display that mirrors it).
std::vector<DisplayArea> areasToCover(const std::vector<DisplayArea>& displays, int toyDisplay);

class MonitorCovers {
 public:
  MonitorCovers() = default;
  MonitorCovers(const MonitorCovers&) = delete;
  MonitorCovers& operator=(const MonitorCovers&) = delete;
  ~MonitorCovers() { close(); }

  // Covers the displays beside the toy's window as they are now, replacing any covers
  // from before (a display came or went), and gives the toy's window the focus back.
  void cover(SDL_Window* toy);
  void close();
  // The display the covers were made beside, -1 before the first cover(); the toy's
  // window that SDL finds on another one since needs them made again.
  int toyDisplay() const { return toyDisplay_; }
  // Whether a window event of this window id belongs to a cover, not to the toy.
  bool isCover(uint32_t windowId) const;
  // Paints the covers again, after the window system lost what they showed.
  void repaint();
  // Whether the event says another program took a cover away: hid it, minimised it or
  // destroyed it. The covers are then to be made again; SDL's window-system events must
  // be on for a destroyed one to be seen.
  bool takenAway(const SDL_Event& event);

 private:
  std::vector<SDL_Window*> windows_;
  int toyDisplay_ = -1;
};

}  // namespace keytoy
