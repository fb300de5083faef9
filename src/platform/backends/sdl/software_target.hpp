// Pictures drawn in memory by SDL's software renderer: screenshots without a display, the contact sheet,
// the render tests and the benchmark. Needs no video subsystem.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/draw.hpp"

namespace loaf {

// RGBA pixels, 4 bytes each, rows top to bottom.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
  };
  Pixel at(int x, int y) const;
};

bool readPng(const std::string& file, Image& out, std::string& error);
bool writePng(const Image& image, const std::string& file, std::string& error);

class SoftwareTarget {
 public:
  // A `width` x `height` picture with a painter that reads art from `artDir` and writes with `fontFile`.
  SoftwareTarget(int width, int height, const std::string& artDir, const std::string& fontFile);
  ~SoftwareTarget();
  SoftwareTarget(const SoftwareTarget&) = delete;
  SoftwareTarget& operator=(const SoftwareTarget&) = delete;

  bool ok() const;  // false when SDL could not make the surface or the renderer
  const std::string& error() const { return error_; }
  int width() const { return width_; }
  int height() const { return height_; }
  Painter& painter();
  Image pixels() const;
  // Carries out every drawing queued so far (pixels() does it too).
  void finish();
  bool savePng(const std::string& file, std::string& error) const;
  // Art rasters the painter holds (one per file and size).
  std::size_t rasterCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int width_;
  int height_;
  std::string error_;
};

// The game's font: Andika Bold from a fonts/ folder beside the program or beside the assets folder (the
// installed data folder), the build's fonts folder, or the system's copy; "" when there is none.
std::string findFontFile(const std::string& assetsDir, const char* argv0 = nullptr);

}  // namespace loaf
