// The pictures a scene draws as it starts, and at what size, read from its description alone (no
// behaviour runs): what the platform can rasterize ahead, before the scene is shown.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/scene_file.hpp"

namespace loaf {

// An art file and the pixels it covers before rotation, as the drawing asks a painter for it; or, with
// `fit`, the box it is fitted into keeping its own shape (the ads are drawn so).
// `shownFrom` and `shownTo` are the part of its width in sight, as fractions, where it lies upright
// beyond the sides of the view (a background wider than the window).
struct Drawing {
  std::string art;
  float pixelWidth = 0;
  float pixelHeight = 0;
  bool fit = false;
  float shownFrom = 0;
  float shownTo = 1;
  bool operator==(const Drawing&) const = default;
};

// Every sprite of the scene (each of its frames; with `inactiveToo`, those that start inactive as well)
// at the size its place in the file gives it, for a view `halfWidth` x `halfHeight` scene units from its
// centre at `pixelsPerUnit`. A picture at a size already listed is listed once.
void addSceneDrawings(const SceneDesc& desc, float halfWidth, float halfHeight, float pixelsPerUnit,
                      std::vector<Drawing>& out, bool inactiveToo = true);

}  // namespace loaf
