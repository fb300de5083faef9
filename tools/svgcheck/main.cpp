// Rasterizes one SVG drawing the way the game does (SDL2_image) and writes it as PNG, so an artist
// can look at a drawing exactly as the engine will draw it.
//   loaf_svgcheck IN.svg OUT.png [PIXELS_PER_UNIT]
// The drawings are made at 100 user units per scene unit; PIXELS_PER_UNIT (default 100) sets the
// output size.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/backends/sdl/art.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s IN.svg OUT.png [PIXELS_PER_UNIT]\n", argv[0]);
    return 2;
  }
  const double ppu = argc > 3 ? std::atof(argv[3]) : 100.0;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read\n", argv[1]);
    return 2;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  // What the game would refuse to read (too rich a drawing, no size), this refuses too.
  loaf::ArtSource art;
  std::string why;
  if (!loaf::readArt(argv[1], art, why)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], why.c_str());
    return 1;
  }
  std::smatch m;
  int w = 0;
  int h = 0;
  if (std::regex_search(
          text, m, std::regex(R"(viewBox\s*=\s*"\s*[-\d.]+[\s,]+[-\d.]+[\s,]+([\d.]+)[\s,]+([\d.]+))"))) {
    w = static_cast<int>(std::stod(m[1]) * ppu / 100.0 + 0.5);
    h = static_cast<int>(std::stod(m[2]) * ppu / 100.0 + 0.5);
  }
  if (IMG_Init(IMG_INIT_PNG) == 0) return 1;
  SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
  SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
  SDL_RWclose(rw);
  if (!s) {
    std::fprintf(stderr, "%s: %s\n", argv[1], IMG_GetError());
    return 1;
  }
  if (IMG_SavePNG(s, argv[2]) != 0) {
    std::fprintf(stderr, "%s: %s\n", argv[2], IMG_GetError());
    return 1;
  }
  std::printf("%s: %dx%d\n", argv[2], s->w, s->h);
  SDL_FreeSurface(s);
  return 0;
}
