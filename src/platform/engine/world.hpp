// The scene graph: objects with names, tags, active flags, parents, transforms and their parts (sprite,
// text, collider, button, sound source, particle emitter, behaviours). Objects are reached by handles;
// a handle to a removed object is simply dead.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/behaviour.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/scene_file.hpp"
#include "platform/engine/scene_object.hpp"

namespace loaf {

struct Sprite {
  SpriteDesc desc;
  std::string art;  // the art file of the frame shown
  Color color;
  int order = 0;
  // Tinted into view by code since the scene was built (an indicator shown at the moment it matters).
  bool shownByCode = false;
};

struct Particle {
  float x = 0, y = 0, vx = 0, vy = 0;
  float age = 0, life = 1;
  float rot = 0, spin = 0;
  Color color;
};

struct Emitter {
  ParticleDesc desc;
  bool playing = false;
  double playedFor = 0.0;
  double spawnDebt = 0.0;
  std::vector<Particle> particles;
};

struct Button {
  ButtonDesc desc;
  bool enabled = true;
};

struct Collider {
  ColliderDesc desc;
  bool enabled = true;
};

// A 2D affine transform with z carried along: world = parent * local.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, tz = 0;
  float rot = 0;  // accumulated z rotation in degrees
  Vec3 apply(float x, float y) const { return {a * x + b * y + tx, c * x + d * y + ty, tz}; }
};

// How an object is drawn beyond its own state: the answers to a touch (a toy's hop, a "not yet"
// wiggle), a face's breath and blink, a hint's stronger pulse. Only the drawing reads it, so the
// object's position, rotation, scale and tweens stay exactly as the scene set them, and with nothing
// posed the object is drawn exactly where it stands.
struct Look {
  // A small picture in the object's own coordinates, drawn just above its sprite (an eyelid).
  struct Overlay {
    std::string art;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Color color;
  };
  bool posed = false;
  Affine pose;      // after the object's own local transform (children follow it)
  std::string art;  // drawn instead of the sprite's frame; empty: the frame
  std::vector<Overlay> overlays;
  bool any() const { return posed || !art.empty() || !overlays.empty(); }
};

struct Object {
  std::uint32_t generation = 0;
  bool alive = false;
  std::string name;
  std::vector<std::string> tags;
  bool activeSelf = true;
  SceneObject parent;
  std::vector<SceneObject> children;
  Vec3 localPos;
  Vec3 localRot;  // degrees about x, y, z (only z is drawn)
  Vec3 localScale{1, 1, 1};
  bool ui = false;
  bool aboveBanner = false;  // with ui: drawn and hit above the advertising banner
  float anchorX = 0, anchorY = 0;
  std::optional<Sprite> sprite;
  std::optional<TextDesc> text;
  std::optional<Collider> collider;
  std::optional<Button> button;
  std::optional<SoundDesc> sound;
  std::optional<Emitter> emitter;
  std::vector<std::unique_ptr<Behaviour>> behaviours;
  bool keep = false;             // survives scene loads
  std::uint64_t sceneOrder = 0;  // creation order, breaks draw-order ties
  Look look;
};

// The layer an object is drawn and hit on: 0 the scene, 1 the screen-space layer, 2 that layer's
// panels above the advertising banner.
inline int drawLayer(const Object& o) {
  return o.ui ? (o.aboveBanner ? 2 : 1) : 0;
}

// outer * inner: inner applied first.
Affine composeAffine(const Affine& outer, const Affine& inner);

class World {
 public:
  World();
  ~World();

  // Half the visible extent in scene units (set by the platform from the window's aspect).
  void setHalfExtents(float halfWidth, float halfHeight) {
    halfW_ = halfWidth;
    halfH_ = halfHeight;
  }
  float halfWidth() const { return halfW_; }
  float halfHeight() const { return halfH_; }

  SceneObject create(const std::string& name);
  bool alive(SceneObject h) const { return get(h) != nullptr; }
  Object* get(SceneObject h);
  const Object* get(SceneObject h) const;
  // The storage get looks into, for per-frame passes that resolve many handles: valid until an
  // object is created. A slot's generation matches a handle's only while that object is alive.
  Object* storage(std::size_t& count) {
    count = objects_.size();
    return objects_.data();
  }
  // Changes whenever an object is created or removed or changes parent: what a pass worked out
  // from the hierarchy holds while this stays the same.
  std::uint64_t shape() const { return shape_; }

  // Removes the object, its children and its behaviours now (the engine defers this to frame end).
  void remove(SceneObject h);

  bool activeInHierarchy(SceneObject h) const;
  SceneObject find(std::string_view name) const;                        // active objects only
  SceneObject findAny(std::string_view name) const;                     // also inactive ones
  std::vector<SceneObject> findAllWithTag(std::string_view tag) const;  // active only
  std::vector<SceneObject> all() const;                                 // every live object, in scene order
  // Visits every live object in storage order, without building a list: for per-frame passes whose
  // result does not depend on the order. `fn` must not create or remove objects.
  template <class Fn>
  void forEachLive(Fn&& fn) const {
    for (std::uint32_t i = 0; i < objects_.size(); ++i) {
      if (objects_[i].alive) fn(SceneObject{i, objects_[i].generation});
    }
  }

  void setParent(SceneObject child, SceneObject parent, bool keepWorld);

  Affine worldTransform(SceneObject h) const;
  // Where the object is drawn: its world transform with the looks of it and its parents applied.
  Affine drawTransform(SceneObject h) const;
  Vec3 worldPosition(SceneObject h) const;
  void setWorldPosition(SceneObject h, const Vec3& p);
  Vec3 worldRotation(SceneObject h) const;
  void setWorldRotation(SceneObject h, const Vec3& r);

  // The axis-aligned world rectangle covered by the sprite (or text box, or collider); a zero-size
  // rectangle at the position when the object draws nothing.
  Rect bounds(SceneObject h) const;
  // The rectangle that takes the pointer: the collider's when it has one, else the drawn one.
  Rect hitRect(SceneObject h) const;

  std::size_t size() const { return live_; }

 private:
  SceneObject firstNamed(std::string_view name, bool activeOnly) const;

  std::vector<Object> objects_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
  std::uint64_t nextOrder_ = 1;
  std::uint64_t shape_ = 1;
  float halfW_ = 8.888889f;
  float halfH_ = 5.0f;
};

// The objects of a scene description with their parts, parents and layers, in the file's order, without
// their behaviours; `firstByName` gets the first object of each name.
std::vector<SceneObject> placeObjects(World& world, const SceneDesc& desc,
                                      std::map<std::string, SceneObject, std::less<>>& firstByName);

}  // namespace loaf
