#include "platform/engine/scene_drawings.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/engine/world.hpp"

namespace loaf {

void addSceneDrawings(const SceneDesc& desc, float halfWidth, float halfHeight, float pixelsPerUnit,
                      std::vector<Drawing>& out) {
  World world;
  world.setHalfExtents(halfWidth, halfHeight);
  std::map<std::string, SceneObject, std::less<>> firstByName;
  const std::vector<SceneObject> handles = placeObjects(world, desc, firstByName);
  auto add = [&](const std::string& art, float w, float h) {
    if (art.empty() || !(w >= 1.0f) || !(h >= 1.0f) || !std::isfinite(w) || !std::isfinite(h)) return;
    const Drawing d{art, w, h};
    if (std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
  };
  for (SceneObject obj : handles) {
    const Object& o = *world.get(obj);
    if (o.sprite) {
      const Affine t = world.drawTransform(obj);
      const float w = o.sprite->desc.width * pixelsPerUnit * std::hypot(t.a, t.c);
      const float h = o.sprite->desc.height * pixelsPerUnit * std::hypot(t.b, t.d);
      add(o.sprite->art, w, h);
      for (const auto& [frame, art] : o.sprite->desc.frames) add(art, w, h);
    }
  }
}

}  // namespace loaf
