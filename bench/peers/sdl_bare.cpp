// The least an SDL2 program does to show what the title shows: a 1280 x 720 window with a vsynced
// renderer, one opaque full-window texture and 25 blended 160 px sprites a frame (or, with --clear,
// only a clear). With --banner it also draws what the house banner adds: a strip filled across the
// top, a blended full-width picture on it and a small one for the word. The start-up and idle figures
// of the game are read against it.
//
//   loaf_peer_sdl [--clear] [--banner] [--exit-after-frames N] [--mark-first-present]
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Pixels made in memory, so that no file or decoder is timed.
SDL_Texture* makeTexture(SDL_Renderer* r, int w, int h, bool round) {
  std::vector<Uint32> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int dx = x - w / 2, dy = y - h / 2;
      const bool in = !round || dx * dx + dy * dy < (w / 2) * (w / 2);
      const Uint32 a = in ? 255u : 0u;
      px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
          (a << 24) | (static_cast<Uint32>(x * 255 / w) << 16) | (static_cast<Uint32>(y * 255 / h) << 8) |
          160u;
    }
  }
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  SDL_UpdateTexture(t, nullptr, px.data(), w * 4);
  SDL_SetTextureBlendMode(t, round ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  bool clearOnly = false;
  bool banner = false;
  bool mark = false;
  long frames = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--clear") == 0) {
      clearOnly = true;
    } else if (std::strcmp(argv[i], "--banner") == 0) {
      banner = true;
    } else if (std::strcmp(argv[i], "--mark-first-present") == 0) {
      mark = true;
    } else if (std::strcmp(argv[i], "--exit-after-frames") == 0 && i + 1 < argc) {
      frames = std::strtol(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: %s [--clear] [--banner] [--exit-after-frames N] [--mark-first-present]\n",
                   argv[0]);
      return 2;
    }
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "%s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* w = SDL_CreateWindow("peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720, 0);
  SDL_Renderer* r =
      w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (!r) {
    std::fprintf(stderr, "%s\n", SDL_GetError());
    return 1;
  }
  SDL_Texture* back = clearOnly ? nullptr : makeTexture(r, 1280, 720, false);
  SDL_Texture* sprite = clearOnly ? nullptr : makeTexture(r, 160, 160, true);
  SDL_Texture* strip = banner ? makeTexture(r, 1280, 78, true) : nullptr;
  SDL_Texture* word = banner ? makeTexture(r, 40, 30, true) : nullptr;
  bool quit = false;
  for (long n = 0; !quit && n != frames; ++n) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) quit = true;
    }
    SDL_SetRenderDrawColor(r, 206, 240, 252, 255);
    SDL_RenderClear(r);
    if (!clearOnly) {
      SDL_RenderCopy(r, back, nullptr, nullptr);
      for (int i = 0; i < 25; ++i) {
        const SDL_Rect d{40 + (i % 5) * 240, 20 + (i / 5) * 140, 160, 160};
        SDL_RenderCopy(r, sprite, nullptr, &d);
      }
    }
    if (banner) {
      const SDL_Rect band{0, 0, 1280, 79};
      SDL_SetRenderDrawColor(r, 222, 245, 252, 255);
      SDL_RenderFillRect(r, &band);
      const SDL_Rect picture{0, 0, 1280, 78};
      SDL_RenderCopy(r, strip, nullptr, &picture);
      const SDL_Rect ad{110, 24, 40, 30};
      SDL_RenderCopy(r, word, nullptr, &ad);
    }
    SDL_RenderPresent(r);
    if (n == 0 && mark) {
      const auto now = std::chrono::system_clock::now().time_since_epoch();
      std::printf("first-present %.6f\n", std::chrono::duration<double>(now).count());
      std::fflush(stdout);
    }
  }
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}
