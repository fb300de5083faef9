/*
 * Lays a scene's objects out in a temporary World and turns each sprite's final transform into the
 * pixel size its art is needed at. The results are appended to the caller's list, so several
 * scenes can share one list without repeating an entry.
 */
#include "platform/engine/scene_drawings.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/engine/world.hpp"

namespace loaf {

void addSceneDrawings(const SceneDesc& desc, float halfWidth, float halfHeight, float pixelsPerUnit,
                      std::vector<Drawing>& out, bool inactiveToo) {
  World world;
  world.setHalfExtents(halfWidth, halfHeight);
  std::map<std::string, SceneObject, std::less<>> firstByName;
  const std::vector<SceneObject> handles = placeObjects(world, desc, firstByName);
  auto add = [&](const std::string& art, float w, float h, float from, float to) {
    // Written as !(w >= 1) so that NaN is refused along with sizes under one pixel.
    if (art.empty() || !(w >= 1.0f) || !(h >= 1.0f) || !std::isfinite(w) || !std::isfinite(h)) return;
    const Drawing d{art, w, h, false, from, to};
    if (std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
  };
  for (SceneObject obj : handles) {
    const Object& o = *world.get(obj);
    if (o.sprite && (inactiveToo || world.activeInHierarchy(obj))) {
      const SpriteDesc& s = o.sprite->desc;
      const Affine t = world.drawTransform(obj);
      const float w = s.width * pixelsPerUnit * std::hypot(t.a, t.c);
      const float h = s.height * pixelsPerUnit * std::hypot(t.b, t.d);
      // Upright and not mirrored, its left edge and its width in the scene: the part of it in sight.
      float from = 0, to = 1;
      if (t.b == 0 && t.c == 0 && t.a > 0 && s.width > 0) {
        const float left = t.tx + t.a * (-s.pivotX * s.width);
        const float wide = t.a * s.width;
        // With halfWidth 5, a picture 20 wide whose left edge is at -10 gives from 5/20 = 0.25 and
        // to 15/20 = 0.75.
        from = std::clamp((-halfWidth - left) / wide, 0.0f, 1.0f);
        to = std::clamp((halfWidth - left) / wide, 0.0f, 1.0f);
        // A picture wholly off one side clamps both ends to the same value; it is listed whole
        // rather than with an empty part.
        if (!(from < to)) from = 0, to = 1;
      }
      add(o.sprite->art, w, h, from, to);
      for (const auto& [frame, art] : s.frames) add(art, w, h, from, to);
    }
  }
}

}  // namespace loaf
