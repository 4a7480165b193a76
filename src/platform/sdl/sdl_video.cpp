#include "platform/sdl/sdl_video.h"

#include <SDL.h>

#include <algorithm>

namespace keytoy {

namespace {

constexpr int kWindowWidthPixels = 960;
constexpr int kWindowHeightPixels = 720;
constexpr int kFallbackRefreshHz = 60;

void setDrawColor(SDL_Renderer* renderer, uint32_t rgb) {
  SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                         static_cast<Uint8>(rgb), SDL_ALPHA_OPAQUE);
}

SDL_Renderer* makeRenderer(SDL_Window* window) {
  // Vsync keeps presents to the display's pace; a renderer without it (or without
  // target textures) is the fallback, paced by the frame time alone.
  constexpr Uint32 kWanted = SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, kWanted);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  return renderer;
}

}  // namespace

bool SdlVideo::open(bool window, std::string& error) {
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= window ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("keytoy", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kWindowWidthPixels, kWindowHeightPixels, flags);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  renderer_ = makeRenderer(window_);
  if (!renderer_) {
    error = SDL_GetError();
    close();
    return false;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 &&
      info.max_texture_height > 0) {
    maxPrescaleFactor_ = std::min({kMaxPrescaleFactor, info.max_texture_width / kScreenWidth,
                                   info.max_texture_height / kScreenHeight});
  }
  SDL_DisplayMode mode{};
  int display = SDL_GetWindowDisplayIndex(window_);
  int refreshHz = kFallbackRefreshHz;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    refreshHz = mode.refresh_rate;
  refreshClocks_ = kTimerHz / static_cast<uint64_t>(refreshHz);

  recreateTextures();
  if (!pictureTexture_) {
    error = SDL_GetError();
    close();
    return false;
  }
  SDL_ShowCursor(SDL_DISABLE);
  cursorHidden_ = true;
  SDL_DisableScreenSaver();
  return true;
}

void SdlVideo::close() {
  if (cursorHidden_) {
    SDL_ShowCursor(SDL_ENABLE);
    SDL_EnableScreenSaver();
    cursorHidden_ = false;
  }
  if (targetTexture_) SDL_DestroyTexture(targetTexture_);
  if (pictureTexture_) SDL_DestroyTexture(pictureTexture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  targetTexture_ = pictureTexture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  targetFactor_ = 0;
}

void SdlVideo::setPicture(const Picture& picture) {
  if (picture.pixels == picture_.pixels && picture.colors == picture_.colors) return;
  picture_ = picture;
  dirty_ = true;
}

void SdlVideo::recreateTextures() {
  if (targetTexture_) SDL_DestroyTexture(targetTexture_);
  if (pictureTexture_) SDL_DestroyTexture(pictureTexture_);
  targetTexture_ = nullptr;
  targetFactor_ = 0;
  pictureTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  if (pictureTexture_) SDL_SetTextureScaleMode(pictureTexture_, SDL_ScaleModeNearest);
  dirty_ = true;
}

bool SdlVideo::makeTarget(int prescaleFactor) {
  if (targetTexture_ && targetFactor_ == prescaleFactor) return true;
  if (targetTexture_) SDL_DestroyTexture(targetTexture_);
  targetFactor_ = 0;
  targetTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_TARGET,
                                     kScreenWidth * prescaleFactor, kScreenHeight * prescaleFactor);
  if (!targetTexture_) return false;
  SDL_SetTextureScaleMode(targetTexture_, SDL_ScaleModeLinear);
  targetFactor_ = prescaleFactor;
  return true;
}

uint64_t SdlVideo::nextPresentClocks() const {
  if (!dirty_ || !renderer_) return kNoDeadline;
  return presented_ ? lastPresentClocks_ + refreshClocks_ : 0;
}

void SdlVideo::presentIfDue(uint64_t nowClocks) {
  if (nowClocks < nextPresentClocks()) return;
  draw();
  dirty_ = false;
  presented_ = true;
  lastPresentClocks_ = nowClocks;
}

void SdlVideo::draw() {
  // The picture's indices through its four colours into the picture texture.
  void* texels = nullptr;
  int pitchBytes = 0;
  if (!pictureTexture_ || SDL_LockTexture(pictureTexture_, nullptr, &texels, &pitchBytes) != 0)
    return;
  std::array<uint32_t, 4> rgb{};
  for (size_t index = 0; index < rgb.size(); ++index)
    rgb[index] = kStandardColorsRgb[picture_.colors[index] & 0x0F];
  for (int y = 0; y < kScreenHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + y * pitchBytes);
    const uint8_t* pixels = picture_.pixels.data() + y * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) row[x] = rgb[pixels[x] & 0x03];
  }
  SDL_UnlockTexture(pictureTexture_);

  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  PictureFit fit = fitPicture(outputWidth, outputHeight, maxPrescaleFactor_);
  // The whole-factor enlargement first, so that the window's own target is drawn in
  // one go afterwards: not every renderer keeps it across a change of target.
  SDL_Texture* source = pictureTexture_;
  if (fit.widthPixels > 0 && makeTarget(fit.prescaleFactor) &&
      SDL_SetRenderTarget(renderer_, targetTexture_) == 0) {
    SDL_RenderCopy(renderer_, pictureTexture_, nullptr, nullptr);
    source = targetTexture_;
  }
  // Without target textures the picture is still shown, only less evenly.
  SDL_SetRenderTarget(renderer_, nullptr);
  setDrawColor(renderer_, rgb[0]);
  SDL_RenderClear(renderer_);
  if (fit.widthPixels > 0) {
    SDL_Rect destination{fit.xPixels, fit.yPixels, fit.widthPixels, fit.heightPixels};
    SDL_RenderCopy(renderer_, source, nullptr, &destination);
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace keytoy
