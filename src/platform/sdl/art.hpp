// Loading the game's art: SVG drawings rasterized by SDL2_image at the size they are drawn at, PNG
// pictures as they are. Shared by the painter, the asset check and the contact sheet.
#pragma once

#include <string>

struct SDL_Surface;

namespace loaf {

// The extent a drawing declares: its viewBox, else its width and height attributes.
struct ArtExtent {
  float width = 0;
  float height = 0;
};
bool svgExtent(const std::string& svgText, ArtExtent& out);

// The long side, in pixels, at which a drawing that covers `pixels` on its long side is rasterized:
// rounded up to a step of 64 so that small changes of scale reuse one raster, and at most 4096.
int rasterStep(float pixels);

bool isSvgFile(const std::string& path);

// One art file's contents, read once.
struct ArtSource {
  std::string path;
  std::string data;
  bool svg = false;
  ArtExtent extent;  // for PNG, filled in when it is first loaded
};
// Reads the file; false with a reason when it is missing, empty or (for SVG) declares no size.
bool readArt(const std::string& path, ArtSource& out, std::string& error);

// A surface of the art with its long side `longSide` pixels (SVG; PNG comes at its own size), or
// nullptr with a reason. The caller frees it.
SDL_Surface* rasterize(ArtSource& art, int longSide, std::string& error);

// Loads a file the way the game does and reports the raster's size; for checks and tools.
bool checkArt(const std::string& path, int longSide, int& width, int& height, std::string& error);

}  // namespace loaf
