// The floor the toy is measured against: the least an SDL2 program of the toy's shape
// does. It fills the screen with a window, shows a 320x200 picture in four colours at
// 4:3 by enlarging every picture pixel to a block of whole screen pixels in the
// window's own surface (no renderer, no GL), keeps an audio device open that plays
// silence, and sleeps in SDL_WaitEvent until a key comes. Each key press shows a
// changed picture; Ctrl+Alt+Q, or a request to end from outside, ends it.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;
constexpr int kAudioRateHz = 48000;
// About 10 ms of sound a buffer: short enough for a key's tone to start at once, as a
// toy's must.
constexpr Uint16 kAudioBufferSamples = 512;

// Black, cyan, magenta and white: four colours, as the toy's pictures have.
constexpr std::array<uint32_t, 4> kColorsRgb = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};

// The picture as colour indices, one byte a pixel: a frame and a disc, whose colours
// turn with every key press so that every press changes what is shown.
struct Picture {
  std::vector<uint8_t> indices = std::vector<uint8_t>(kPictureWidth * kPictureHeight);

  void draw(int turn) {
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) {
        int dx = x - kPictureWidth / 2;
        int dy = y - kPictureHeight / 2;
        int index = 0;
        if (x < 8 || y < 8 || x >= kPictureWidth - 8 || y >= kPictureHeight - 8) {
          index = 1 + turn % 3;
        } else if (dx * dx + dy * dy < 60 * 60) {
          index = 1 + (turn + 1) % 3;
        }
        indices[static_cast<size_t>(y * kPictureWidth + x)] = static_cast<uint8_t>(index);
      }
    }
  }
};

// The largest whole-number enlargement that keeps the picture at 4:3: each picture pixel
// is six screen pixels tall for every five wide, or as near to that as whole numbers
// allow on a small window.
struct Blocks {
  int width = 1;
  int height = 1;
};

Blocks blocksFor(int windowWidth, int windowHeight) {
  Blocks blocks;
  for (int height = windowHeight / kPictureHeight; height >= 1; --height) {
    int width = (height * 5 + 3) / 6;
    if (width >= 1 && width * kPictureWidth <= windowWidth) {
      blocks.width = width;
      blocks.height = height;
      return blocks;
    }
  }
  return blocks;
}

// Draws the picture centred in the window's surface, the border in the background
// colour, and shows it.
void show(SDL_Window* window, const Picture& picture) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return;
  std::array<Uint32, 4> pixels{};
  for (size_t i = 0; i < pixels.size(); ++i) {
    uint32_t rgb = kColorsRgb[i];
    pixels[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                           static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
  }
  Blocks blocks = blocksFor(surface->w, surface->h);
  int shownWidth = blocks.width * kPictureWidth;
  int shownHeight = blocks.height * kPictureHeight;
  int left = (surface->w - shownWidth) / 2;
  int top = (surface->h - shownHeight) / 2;
  SDL_FillRect(surface, nullptr, pixels[0]);
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (surface->format->BytesPerPixel == 4 && left >= 0 && top >= 0) {
    std::vector<Uint32> row(static_cast<size_t>(shownWidth));
    for (int y = 0; y < kPictureHeight; ++y) {
      const uint8_t* source = picture.indices.data() + y * kPictureWidth;
      for (int x = 0; x < kPictureWidth; ++x) {
        Uint32 pixel = pixels[source[x]];
        for (int i = 0; i < blocks.width; ++i)
          row[static_cast<size_t>(x * blocks.width + i)] = pixel;
      }
      for (int i = 0; i < blocks.height; ++i) {
        auto* target = static_cast<uint8_t*>(surface->pixels) +
                       (top + y * blocks.height + i) * surface->pitch + left * 4;
        std::memcpy(target, row.data(), row.size() * sizeof(Uint32));
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window);
}

void playSilence(void* /*userdata*/, Uint8* stream, int lengthBytes) {
  std::memset(stream, 0, static_cast<size_t>(lengthBytes));
}

SDL_AudioDeviceID openSilentAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "keytoy-floor: sound is off: %s\n", SDL_GetError());
    return 0;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kAudioRateHz;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = kAudioBufferSamples;
  wanted.callback = playSilence;
  SDL_AudioSpec obtained{};
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    std::fprintf(stderr, "keytoy-floor: sound is off: %s\n", SDL_GetError());
    return 0;
  }
  SDL_PauseAudioDevice(device, 0);
  return device;
}

bool isQuitKey(const SDL_KeyboardEvent& key) {
  const Uint16 mods = key.keysym.mod;
  return key.keysym.scancode == SDL_SCANCODE_Q && (mods & KMOD_CTRL) && (mods & KMOD_ALT);
}

}  // namespace

int main(int /*argc*/, char** /*argv*/) {
  // The window's own surface, drawn by the CPU and handed to the X server as it is:
  // without this SDL would back the surface with a texture of an OpenGL renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "keytoy-floor: cannot open a display: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("keytoy-floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                       SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (!window) {
    std::fprintf(stderr, "keytoy-floor: cannot open a window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_ShowCursor(SDL_DISABLE);
  Picture picture;
  int turn = 0;
  picture.draw(turn);
  // The picture comes first; the sound device opens after it, so that a slow or missing
  // one never holds the picture back.
  show(window, picture);
  SDL_AudioDeviceID audio = openSilentAudio();

  bool running = true;
  SDL_Event event;
  while (running && SDL_WaitEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        running = false;
        break;
      case SDL_KEYDOWN:
        if (isQuitKey(event.key)) {
          running = false;
        } else if (event.key.repeat == 0) {
          picture.draw(++turn);
          show(window, picture);
        }
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          show(window, picture);
        break;
      default:
        break;
    }
  }
  if (audio != 0) SDL_CloseAudioDevice(audio);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
