// The picture on the desktop: a full-screen or resizable window, and the way the
// 320x200 picture is scaled onto it (picture_fit.h). The picture is redrawn only when
// it or its colours changed or the window needs it, and never more often than the
// display refreshes. SDL-free header.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/sdl/picture_fit.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace keytoy {

class SdlVideo {
 public:
  SdlVideo() = default;
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  ~SdlVideo() { close(); }

  // Opens the window on SDL's already initialised video. False with SDL's reason.
  bool open(bool window, std::string& error);
  void close();
  SDL_Window* window() const { return window_; }

  // Copies the picture; it is drawn at the next present that is due.
  void setPicture(const Picture& picture);
  // The window was exposed or resized: draw it all again.
  void markDirty() { dirty_ = true; }
  // The renderer lost its textures (a device reset): make them anew and redraw.
  void recreateTextures();

  // The monotonic clock at which a present is due; kNoDeadline when nothing changed.
  uint64_t nextPresentClocks() const;
  // Draws and presents when due at the given monotonic clock.
  void presentIfDue(uint64_t nowClocks);

 private:
  bool makeTarget(int prescaleFactor);
  void draw();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* pictureTexture_ = nullptr;  // 320x200, one texel per picture pixel
  SDL_Texture* targetTexture_ = nullptr;   // the picture enlarged by a whole factor
  int targetFactor_ = 0;
  int maxPrescaleFactor_ = kMaxPrescaleFactor;
  Picture picture_;
  bool dirty_ = true;
  bool cursorHidden_ = false;
  uint64_t refreshClocks_ = kTimerHz / 60;  // the display's frame time
  uint64_t lastPresentClocks_ = 0;
  bool presented_ = false;
};

}  // namespace keytoy
