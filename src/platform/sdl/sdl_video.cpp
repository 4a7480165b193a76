#include "platform/sdl/sdl_video.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/sdl/window_icon.h"
#include "platform/sdl/window_start.h"

namespace keytoy {

namespace {

constexpr int kWindowWidthPixels = 960;
constexpr int kWindowHeightPixels = 720;
constexpr int kFallbackRefreshHz = 60;

}  // namespace

bool SdlVideo::open(WindowMode mode, DisplaySystem system, std::string& error) {
  // Where the window system can take a picture straight from memory (X11's shared
  // images), the window's surface must not be a texture of a GPU renderer, which SDL
  // would otherwise prefer. Elsewhere (Wayland) SDL has no other way to show it.
  if (system == DisplaySystem::X11) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const bool window = mode == WindowMode::Window;
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= window ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_FULLSCREEN_DESKTOP;
  WindowStart start = windowStart(mode, system, kWindowWidthPixels, kWindowHeightPixels);
  // Full screen, the window has no place of its own: SDL over SDL3 then leaves the output
  // to a Wayland compositor, which picks the one the user is on, where a centred window
  // would be sent to SDL's first display whichever it is.
  const int place = window ? SDL_WINDOWPOS_CENTERED : SDL_WINDOWPOS_UNDEFINED;
  window_ = SDL_CreateWindow("keytoy", place, place, start.widthPixels, start.heightPixels,
                             flags | start.extraFlags);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  setWindowIcon(window_);
  if (SDL_GetWindowSurface(window_) == nullptr) {
    error = SDL_GetError();
    close();
    return false;
  }
  SDL_DisplayMode displayMode{};
  int display = SDL_GetWindowDisplayIndex(window_);
  int refreshHz = kFallbackRefreshHz;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &displayMode) == 0 &&
      displayMode.refresh_rate > 0)
    refreshHz = displayMode.refresh_rate;
  refreshClocks_ = kTimerHz / static_cast<uint64_t>(refreshHz);
  SDL_ShowCursor(SDL_DISABLE);
  cursorHidden_ = true;
  // Full screen, a child watching a scene touches no key for minutes; a window, which
  // locks nothing, leaves the desktop's screen saver and screen lock to go on as they
  // would without the toy, also when it is left open behind other windows.
  if (window) {
    SDL_EnableScreenSaver();
  } else {
    SDL_DisableScreenSaver();
  }
  wholeWindow_ = true;
  return true;
}

void SdlVideo::close() {
  if (cursorHidden_) {
    SDL_ShowCursor(SDL_ENABLE);
    SDL_EnableScreenSaver();
    cursorHidden_ = false;
  }
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  surfaceWidth_ = surfaceHeight_ = 0;
}

void SdlVideo::setPicture(const Picture& picture) {
  if (picture.colors != picture_.colors) wholeWindow_ = true;
  for (int y = 0; y < kScreenHeight; ++y) {
    const auto begin = picture.pixels.begin() + y * kScreenWidth;
    if (std::equal(begin, begin + kScreenWidth, picture_.pixels.begin() + y * kScreenWidth))
      continue;
    firstChangedRow_ = std::min(firstChangedRow_, y);
    lastChangedRow_ = std::max(lastChangedRow_, y);
  }
  picture_ = picture;
}

uint64_t SdlVideo::nextPresentClocks() const {
  if (!dirty() || !window_) return kNoDeadline;
  return presented_ ? lastPresentClocks_ + refreshClocks_ : 0;
}

void SdlVideo::presentIfDue(uint64_t nowClocks) {
  if (nowClocks < nextPresentClocks()) return;
  presentChanges(nowClocks);
}

void SdlVideo::presentChanges(uint64_t nowClocks) {
  if (!dirty() || !window_) return;
  draw();
  wholeWindow_ = false;
  firstChangedRow_ = kScreenHeight;
  lastChangedRow_ = -1;
  presented_ = true;
  lastPresentClocks_ = nowClocks;
}

void SdlVideo::draw() {
  // The surface is made anew when the window's size changed; it then needs all of it.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || SDL_LockSurface(surface) != 0) return;
  if (surface->w != surfaceWidth_ || surface->h != surfaceHeight_) {
    surfaceWidth_ = surface->w;
    surfaceHeight_ = surface->h;
    fit_ = fitPicture(surfaceWidth_, surfaceHeight_);
    columns_ = nearestSamples(fit_.widthPixels, kScreenWidth);
    rows_ = nearestSamples(fit_.heightPixels, kScreenHeight);
    line_.resize(static_cast<size_t>(fit_.widthPixels));
    wholeWindow_ = true;
  }
  std::array<uint32_t, 4> shown{};
  for (size_t index = 0; index < shown.size(); ++index) {
    uint32_t rgb = kStandardColorsRgb[picture_.colors[index] & 0x0F];
    shown[index] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                              static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
  }
  const bool fourBytes = surface->format->BytesPerPixel == 4;
  auto* base = static_cast<uint8_t*>(surface->pixels);
  // The output rows that show the changed picture rows, or all of them.
  int fromRow = 0, toRow = fit_.heightPixels;
  if (!wholeWindow_) {
    fromRow = static_cast<int>(std::lower_bound(rows_.begin(), rows_.end(), firstChangedRow_) -
                               rows_.begin());
    toRow = static_cast<int>(std::upper_bound(rows_.begin(), rows_.end(), lastChangedRow_) -
                             rows_.begin());
  }
  std::vector<uint32_t>& line = line_;
  for (int outY = fromRow; outY < toRow; ++outY) {
    const uint8_t* pixels =
        picture_.pixels.data() + rows_[static_cast<size_t>(outY)] * kScreenWidth;
    // A run of output rows shows the same picture row: it is drawn once and copied.
    if (outY == fromRow ||
        rows_[static_cast<size_t>(outY)] != rows_[static_cast<size_t>(outY - 1)]) {
      for (size_t x = 0; x < line.size(); ++x) line[x] = shown[pixels[columns_[x]] & 0x03];
    }
    uint8_t* row = base + static_cast<ptrdiff_t>(fit_.yPixels + outY) * surface->pitch;
    if (fourBytes) {
      std::memcpy(row + fit_.xPixels * 4, line.data(), line.size() * 4);
    } else {
      for (size_t x = 0; x < line.size(); ++x) {
        std::memcpy(row + (fit_.xPixels + static_cast<int>(x)) * surface->format->BytesPerPixel,
                    &line[x], surface->format->BytesPerPixel);
      }
    }
  }
  SDL_UnlockSurface(surface);
  if (wholeWindow_) {
    // The border shows the background colour: the bars beside and around the picture.
    const SDL_Rect bars[] = {
        {0, 0, surfaceWidth_, fit_.yPixels},
        {0, fit_.yPixels + fit_.heightPixels, surfaceWidth_,
         surfaceHeight_ - fit_.yPixels - fit_.heightPixels},
        {0, fit_.yPixels, fit_.xPixels, fit_.heightPixels},
        {fit_.xPixels + fit_.widthPixels, fit_.yPixels,
         surfaceWidth_ - fit_.xPixels - fit_.widthPixels, fit_.heightPixels},
    };
    for (const SDL_Rect& bar : bars) {
      if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, shown[0]);
    }
    SDL_UpdateWindowSurface(window_);
    return;
  }
  if (toRow <= fromRow) return;
  const SDL_Rect changed{fit_.xPixels, fit_.yPixels + fromRow, fit_.widthPixels, toRow - fromRow};
  SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
}

}  // namespace keytoy
