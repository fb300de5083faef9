// Renders the app icon drawing as square PNGs for the desktop's icon theme, through the same SVG
// rasterizer the game draws its art with, keeping the transparent corners.
//   loaf_icon SVG OUT_DIR NAME SIZE...
// writes OUT_DIR/SIZExSIZE/apps/NAME.png for every SIZE.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/backends/sdl/art.hpp"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: loaf_icon SVG OUT_DIR NAME SIZE...\n");
    return 2;
  }
  loaf::ArtSource art;
  std::string error;
  if (!loaf::readArt(argv[1], art, error)) {
    std::fprintf(stderr, "loaf_icon: %s: %s\n", argv[1], error.c_str());
    return 2;
  }
  if (!art.svg || art.extent.width != art.extent.height) {
    std::fprintf(stderr, "loaf_icon: %s: an icon must be a square SVG drawing\n", argv[1]);
    return 2;
  }
  for (int i = 4; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (*end || size < 16 || size > 1024) {
      std::fprintf(stderr, "loaf_icon: %s: expected a size from 16 to 1024 pixels\n", argv[i]);
      return 2;
    }
    SDL_Surface* s = loaf::rasterize(art, static_cast<int>(size), error);
    if (!s) {
      std::fprintf(stderr, "loaf_icon: %s at %ld pixels: %s\n", argv[1], size, error.c_str());
      return 1;
    }
    const std::string side = std::to_string(size);
    const std::filesystem::path dir = std::filesystem::path(argv[2]) / (side + "x" + side) / "apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string file = (dir / (std::string(argv[3]) + ".png")).string();
    const bool ok = !ec && IMG_SavePNG(s, file.c_str()) == 0;
    SDL_FreeSurface(s);
    if (!ok) {
      std::fprintf(stderr, "loaf_icon: cannot write %s: %s\n", file.c_str(),
                   ec ? ec.message().c_str() : IMG_GetError());
      return 1;
    }
  }
  return 0;
}
