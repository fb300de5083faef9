/*
 * Keeps scene objects in one slot array and refers to them by index plus generation, so a handle
 * outlives its object harmlessly: get returns null once the generations differ. Parent and child
 * links are stored on both sides, and create, remove and setParent keep the two in step and bump
 * shape_. World transforms are not cached; they are worked out from the local values up the parent
 * chain at each call. An Object pointer can go stale when create grows the array, so handles are
 * what to hold on to. placeObjects builds a described scene on top of this by creating, then
 * linking, then spreading the layer flags.
 */
#include "platform/engine/world.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace loaf {
namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Scales first, then rotates counter-clockwise, then translates. With a rotation of 90 and a scale
// of (2, 1), the local point (1, 0) lands at (0, 2) from the object's position. Only a uiRoot gets
// the anchor shift: an anchorX of -1 puts its origin halfW to the left of centre.
Affine localTransform(const Object& o, float halfW, float halfH, bool uiRoot) {
  const float r = o.localRot.z * kDegToRad;
  const float cs = std::cos(r);
  const float sn = std::sin(r);
  Affine t;
  t.a = cs * o.localScale.x;
  t.b = -sn * o.localScale.y;
  t.c = sn * o.localScale.x;
  t.d = cs * o.localScale.y;
  t.tx = o.localPos.x + (uiRoot ? o.anchorX * halfW : 0.0f);
  t.ty = o.localPos.y + (uiRoot ? o.anchorY * halfH : 0.0f);
  t.tz = o.localPos.z;
  t.rot = o.localRot.z;
  return t;
}

Affine compose(const Affine& p, const Affine& l) {
  Affine w;
  w.a = p.a * l.a + p.b * l.c;
  w.b = p.a * l.b + p.b * l.d;
  w.c = p.c * l.a + p.d * l.c;
  w.d = p.c * l.b + p.d * l.d;
  w.tx = p.a * l.tx + p.b * l.ty + p.tx;
  w.ty = p.c * l.tx + p.d * l.ty + p.ty;
  w.tz = p.tz + l.tz;
  // The angle is summed separately from the matrix, so scale has no influence on it and it is not
  // wrapped to 360.
  w.rot = p.rot + l.rot;
  return w;
}

// A rotated box has no fixed lowest or highest corner, so all four are transformed and their
// extremes taken. The result encloses the shape and is larger than it at slanted angles.
Rect boxAround(const Affine& t, float x0, float y0, float x1, float y1) {
  const Vec3 c[4] = {t.apply(x0, y0), t.apply(x1, y0), t.apply(x1, y1), t.apply(x0, y1)};
  Rect r{c[0], c[0]};
  for (const Vec3& p : c) {
    r.min.x = std::min(r.min.x, p.x);
    r.min.y = std::min(r.min.y, p.y);
    r.max.x = std::max(r.max.x, p.x);
    r.max.y = std::max(r.max.y, p.y);
  }
  r.min.z = r.max.z = t.tz;
  return r;
}

}  // namespace

World::World() = default;
World::~World() = default;

SceneObject World::create(const std::string& name) {
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(objects_.size());
    objects_.emplace_back();
  }
  Object& o = objects_[index];
  // The generation must be read before the slot is reset, since Object{} sets it back to 0. A new
  // slot gives its first object generation 1; removal raises that to 2 and the next object there
  // gets 3, so neither older value matches again.
  const std::uint32_t gen = o.generation + 1;
  o = Object{};
  o.generation = gen;
  o.alive = true;
  o.name = name;
  o.sceneOrder = nextOrder_++;
  ++live_;
  ++shape_;
  return SceneObject{index, gen};
}

Object* World::get(SceneObject h) {
  if (!h.valid() || h.index >= objects_.size()) return nullptr;
  Object& o = objects_[h.index];
  return (o.alive && o.generation == h.generation) ? &o : nullptr;
}

const Object* World::get(SceneObject h) const {
  if (!h.valid() || h.index >= objects_.size()) return nullptr;
  const Object& o = objects_[h.index];
  return (o.alive && o.generation == h.generation) ? &o : nullptr;
}

void World::remove(SceneObject h) {
  Object* o = get(h);
  if (!o) return;
  // Iterates over a copy, because each child erases itself from this object's children list as it
  // is removed.
  const std::vector<SceneObject> kids = o->children;
  for (SceneObject c : kids) remove(c);
  // Looked up again because removing the children destroyed their behaviours in between; the
  // earlier pointer is not relied on.
  o = get(h);
  if (!o) return;
  if (Object* p = get(o->parent)) std::erase(p->children, h);
  o->behaviours.clear();
  o->children.clear();
  o->alive = false;
  // Handles to it no longer match its slot; the next object there takes the generation after.
  ++o->generation;
  ++shape_;
  o->name.clear();
  o->tags.clear();
  free_.push_back(h.index);
  --live_;
}

bool World::activeInHierarchy(SceneObject h) const {
  const Object* o = get(h);
  while (o) {
    if (!o->activeSelf) return false;
    o = get(o->parent);
  }
  // Reached when no inactive object was met on the way up. A dead handle skips the loop altogether
  // and must still give false.
  return get(h) != nullptr;
}

std::vector<SceneObject> World::all() const {
  std::vector<SceneObject> out;
  out.reserve(live_);
  for (std::uint32_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i].alive) out.push_back(SceneObject{i, objects_[i].generation});
  }
  // Slots are reused, so index order is not creation order: an object created last may sit in slot
  // 0 and still belongs at the end.
  std::sort(out.begin(), out.end(), [this](SceneObject a, SceneObject b) {
    return objects_[a.index].sceneOrder < objects_[b.index].sceneOrder;
  });
  return out;
}

// Names need not be unique; among the matches the lowest sceneOrder wins, whichever slot it is in.
// The walk up the parents is made only for objects whose name already matches.
SceneObject World::firstNamed(std::string_view name, bool activeOnly) const {
  SceneObject best;
  std::uint64_t bestOrder = 0;
  for (std::uint32_t i = 0; i < objects_.size(); ++i) {
    const Object& o = objects_[i];
    if (!o.alive || o.name != name) continue;
    const SceneObject h{i, o.generation};
    if (activeOnly && !activeInHierarchy(h)) continue;
    if (!best.valid() || o.sceneOrder < bestOrder) {
      best = h;
      bestOrder = o.sceneOrder;
    }
  }
  return best;
}

SceneObject World::find(std::string_view name) const {
  return firstNamed(name, true);
}

SceneObject World::findAny(std::string_view name) const {
  return firstNamed(name, false);
}

std::vector<SceneObject> World::findAllWithTag(std::string_view tag) const {
  std::vector<SceneObject> out;
  for (SceneObject h : all()) {
    const Object& o = objects_[h.index];
    if (std::find(o.tags.begin(), o.tags.end(), tag) != o.tags.end() && activeInHierarchy(h))
      out.push_back(h);
  }
  return out;
}

void World::setParent(SceneObject child, SceneObject parent, bool keepWorld) {
  Object* c = get(child);
  if (!c || child == parent) return;
  // Refuse cycles: the new parent may not sit below the child.
  for (const Object* p = get(parent); p; p = get(p->parent)) {
    if (p == c) return;
  }
  // Taken before the links change, because both values depend on the old parent chain.
  const Vec3 wp = worldPosition(child);
  const Vec3 wr = worldRotation(child);
  if (Object* old = get(c->parent)) std::erase(old->children, child);
  c->parent = SceneObject{};
  ++shape_;
  if (Object* p = get(parent)) {
    c->parent = parent;
    p->children.push_back(child);
  }
  // The setters solve for local values under the new parent, so this must follow the relinking.
  // Scale is not compensated: the object takes on the new parent's scale.
  if (keepWorld) {
    setWorldPosition(child, wp);
    setWorldRotation(child, wr);
  }
}

Affine World::worldTransform(SceneObject h) const {
  const Object* o = get(h);
  if (!o) return Affine{};
  const Object* p = get(o->parent);
  // The anchor counts only where the screen-space layer begins. Objects further down get it
  // through their parent's transform, and applying it again would shift them twice.
  const bool uiRoot = o->ui && !(p && p->ui);
  const Affine local = localTransform(*o, halfW_, halfH_, uiRoot);
  return p ? compose(worldTransform(o->parent), local) : local;
}

Affine World::drawTransform(SceneObject h) const {
  const Object* o = get(h);
  if (!o) return Affine{};
  const Object* p = get(o->parent);
  const bool uiRoot = o->ui && !(p && p->ui);
  Affine local = localTransform(*o, halfW_, halfH_, uiRoot);
  // The pose goes inside the local transform, so it acts in the object's own coordinates.
  // Recursing through drawTransform then passes it on to the children.
  if (o->look.posed) local = compose(local, o->look.pose);
  return p ? compose(drawTransform(o->parent), local) : local;
}

Affine composeAffine(const Affine& outer, const Affine& inner) {
  return compose(outer, inner);
}

Vec3 World::worldPosition(SceneObject h) const {
  const Affine t = worldTransform(h);
  return {t.tx, t.ty, t.tz};
}

// Inverts worldTransform for the position, including the anchor shift of a uiRoot.
void World::setWorldPosition(SceneObject h, const Vec3& w) {
  Object* o = get(h);
  if (!o) return;
  const Object* p = get(o->parent);
  const bool uiRoot = o->ui && !(p && p->ui);
  const float ox = uiRoot ? o->anchorX * halfW_ : 0.0f;
  const float oy = uiRoot ? o->anchorY * halfH_ : 0.0f;
  if (!p) {
    o->localPos = Vec3(w.x - ox, w.y - oy, w.z);
    return;
  }
  const Affine pt = worldTransform(o->parent);
  const float dx = w.x - pt.tx;
  const float dy = w.y - pt.ty;
  const float det = pt.a * pt.d - pt.b * pt.c;
  // A parent squashed flat, for example by a zero scale on one axis, has no inverse; the plain
  // world offset is stored instead of dividing by almost nothing.
  if (std::fabs(det) < 1e-12f) {
    o->localPos = Vec3(dx - ox, dy - oy, w.z - pt.tz);
    return;
  }
  // Multiplies by the inverse 2x2 matrix. For a parent at (10, 0) turned 90 degrees with scale 2,
  // a and d are 0, b is -2, c is 2 and det is 4; the world point (10, 4) gives dx 0, dy 4 and so
  // local (2, 0).
  o->localPos = Vec3((pt.d * dx - pt.b * dy) / det - ox, (-pt.c * dx + pt.a * dy) / det - oy, w.z - pt.tz);
}

Vec3 World::worldRotation(SceneObject h) const {
  const Object* o = get(h);
  if (!o) return {};
  Vec3 r = o->localRot;
  // Angles are added axis by axis, which setWorldRotation undoes by subtracting the same sum.
  for (const Object* p = get(o->parent); p; p = get(p->parent)) r = r + p->localRot;
  return r;
}

void World::setWorldRotation(SceneObject h, const Vec3& r) {
  Object* o = get(h);
  if (!o) return;
  Vec3 parentRot;
  for (const Object* p = get(o->parent); p; p = get(p->parent)) parentRot = parentRot + p->localRot;
  o->localRot = r - parentRot;
}

Rect World::bounds(SceneObject h) const {
  const Object* o = get(h);
  if (!o) return {};
  const Affine t = worldTransform(h);
  // The first part present decides: sprite, then text, then a collider with its own size.
  if (o->sprite) {
    const SpriteDesc& s = o->sprite->desc;
    // The pivot is a fraction of the size and sits at the local origin: width 4 with pivotX 0.25
    // spans -1 to 3.
    return boxAround(t, -s.pivotX * s.width, -s.pivotY * s.height, (1 - s.pivotX) * s.width,
                     (1 - s.pivotY) * s.height);
  }
  if (o->text) {
    // Without font metrics here, a generous estimate: half the line height per character.
    const float w =
        o->text->width > 0 ? o->text->width : 0.5f * o->text->size * static_cast<float>(o->text->text.size());
    // For a width of 4, left spans 0 to 4, right -4 to 0, and any other alignment -2 to 2.
    const float x0 = o->text->align == "left" ? 0.0f : (o->text->align == "right" ? -w : -w / 2);
    return boxAround(t, x0, -o->text->size / 2, x0 + w, o->text->size / 2);
  }
  if (o->collider && o->collider->desc.width) {
    const ColliderDesc& c = o->collider->desc;
    return boxAround(t, c.offsetX - *c.width / 2, c.offsetY - *c.height / 2, c.offsetX + *c.width / 2,
                     c.offsetY + *c.height / 2);
  }
  return Rect{{t.tx, t.ty, t.tz}, {t.tx, t.ty, t.tz}};
}

Rect World::hitRect(SceneObject h) const {
  const Object* o = get(h);
  if (!o) return {};
  // Here the collider comes before the sprite, the reverse of bounds. Its enabled flag is not
  // consulted.
  if (o->collider) {
    const ColliderDesc& c = o->collider->desc;
    const Affine t = worldTransform(h);
    if (c.width) {
      return boxAround(t, c.offsetX - *c.width / 2, c.offsetY - *c.height / 2, c.offsetX + *c.width / 2,
                       c.offsetY + *c.height / 2);
    }
    // A collider without a width borrows the sprite's box, moved by the collider's offset.
    if (o->sprite) {
      const SpriteDesc& s = o->sprite->desc;
      return boxAround(t, c.offsetX - s.pivotX * s.width, c.offsetY - s.pivotY * s.height,
                       c.offsetX + (1 - s.pivotX) * s.width, c.offsetY + (1 - s.pivotY) * s.height);
    }
  }
  return bounds(h);
}

std::vector<SceneObject> placeObjects(World& world, const SceneDesc& desc,
                                      std::map<std::string, SceneObject, std::less<>>& firstByName) {
  std::vector<SceneObject> handles;
  for (const ObjectDesc& d : desc.objects) {
    SceneObject h = world.create(d.name);
    Object& o = *world.get(h);
    o.tags = d.tags;
    o.activeSelf = d.active;
    o.localPos = d.position;
    o.localRot = Vec3(0, 0, d.rotation);
    o.localScale = d.scale;
    o.ui = d.ui;
    o.aboveBanner = d.aboveBanner;
    o.anchorX = d.anchorX;
    o.anchorY = d.anchorY;
    if (d.sprite) {
      Sprite s;
      s.desc = *d.sprite;
      s.color = d.sprite->color;
      s.order = d.sprite->order;
      s.art = d.sprite->art;
      // With neither a frame nor art given, the first listed frame is shown. Otherwise a listed
      // frame of the given name replaces the art set above.
      const std::string& want = d.sprite->frame.empty() && s.art.empty() && !d.sprite->frames.empty()
                                    ? d.sprite->frames.front().first
                                    : d.sprite->frame;
      for (auto& [name, art] : d.sprite->frames) {
        if (name == want) s.art = art;
      }
      o.sprite = std::move(s);
    }
    if (d.text) o.text = d.text;
    if (d.collider) o.collider = Collider{*d.collider, d.collider->enabled};
    if (d.button) o.button = Button{*d.button, d.button->enabled};
    if (d.sound) o.sound = d.sound;
    if (d.particles) o.emitter = Emitter{*d.particles, false, 0.0, 0.0, {}};
    handles.push_back(h);
    // emplace leaves an existing entry alone, so with duplicate names the first object keeps the
    // name and becomes the parent that later lookups find.
    firstByName.emplace(d.name, h);
  }
  // Parents are linked in a second pass because an object may be listed before its parent.
  // Described positions are already local, hence keepWorld is false.
  for (std::size_t i = 0; i < desc.objects.size(); ++i) {
    if (!desc.objects[i].parent.empty())
      world.setParent(handles[i], firstByName[desc.objects[i].parent], false);
  }
  // The screen-space layer is a whole subtree, and so is the part of it above the banner.
  std::function<void(SceneObject, bool, bool)> markUi = [&](SceneObject h, bool ui, bool above) {
    Object* o = world.get(h);
    // Flags are only ever switched on: a child keeps its own and adds those of its ancestors.
    o->ui = o->ui || ui;
    o->aboveBanner = o->aboveBanner || above;
    const std::vector<SceneObject> kids = o->children;
    for (SceneObject c : kids) markUi(c, o->ui, o->aboveBanner);
  };
  for (SceneObject h : handles) {
    // Starts at the roots only; the recursion reaches the rest with their parents' flags already
    // settled.
    if (!world.get(world.get(h)->parent)) markUi(h, false, false);
  }

  return handles;
}

}  // namespace loaf
