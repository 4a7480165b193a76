// The picture on the desktop: a full-screen or resizable window, and the picture drawn
// into the window's own surface, scaled 4:3 by nearest sampling (picture_fit.h). There
// is no renderer and no GPU: a 320x200 picture needs neither, and a graphics driver
// costs more memory, threads and start-up time than the whole toy. Only the rows that
// changed are drawn and handed to the window system, never more often than the display
// refreshes. SDL-free header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/picture_fit.h"
#include "platform/sdl/display_system.h"
#include "platform/sdl/window_mode.h"

struct SDL_Window;

namespace keytoy {

class SdlVideo {
 public:
  SdlVideo() = default;
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  ~SdlVideo() { close(); }

  // Opens the window on SDL's already initialised video. False with SDL's reason.
  bool open(WindowMode mode, DisplaySystem system, std::string& error);
  void close();
  SDL_Window* window() const { return window_; }

  // Copies the picture; what changed is drawn at the next present that is due.
  void setPicture(const Picture& picture);
  // The window was exposed or resized, or lost what it showed: draw it all again.
  void markDirty() { wholeWindow_ = true; }

  // The monotonic clock at which a present is due; kNoDeadline when nothing changed.
  uint64_t nextPresentClocks() const;
  // Draws and presents when due at the given monotonic clock.
  void presentIfDue(uint64_t nowClocks);
  // Draws and presents what changed at once, due or not: before something slow, so
  // that the picture is not held back by it.
  void presentChanges(uint64_t nowClocks);

 private:
  bool dirty() const { return wholeWindow_ || firstChangedRow_ < kScreenHeight; }
  void draw();

  SDL_Window* window_ = nullptr;
  Picture picture_;
  // The picture rows that changed since the last present, first and last; none when
  // the first is past the picture's end.
  int firstChangedRow_ = kScreenHeight;
  int lastChangedRow_ = -1;
  bool wholeWindow_ = true;
  // The window surface's size when last drawn, and the sampling for it.
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  PictureFit fit_;
  std::vector<int> columns_;    // picture column of each column of the fit
  std::vector<int> rows_;       // picture row of each row of the fit
  std::vector<uint32_t> line_;  // one output row, drawn once for the rows that repeat it
  bool cursorHidden_ = false;
  uint64_t refreshClocks_ = kTimerHz / 60;  // the display's frame time
  uint64_t lastPresentClocks_ = 0;
  bool presented_ = false;
};

}  // namespace keytoy
