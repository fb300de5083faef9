/*
 * Answers, from the state of the world at the moment of the call, which object a scene wants
 * touched; nothing is kept between calls. For taps, markedControl() ranks the live objects by
 * markScore(), which gives 0 to whatever fails liveButton() and otherwise adds points for lively
 * behaviours and a nearby pointer. For carrying, one function finds the object to drag and another
 * reads the zone from the controller's type.
 */
#include "platform/engine/screen_marks.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace loaf {
namespace {

// Behaviours that make an object ask for the eye: the rocking and the pulses the controllers attach,
// and the placed effects that breathe or squeeze a control.
bool isAttention(const std::string& type) {
  return type == "ButtonEffect" || type == "ScaleBtnEffect" || type == "PlayButtonTween" ||
         type == "ArrowEffect";
}

// What an indicator beside a control does to point at it.
bool isPointer(const std::string& type) {
  return isAttention(type) || type == "DownArrowEffect" || type == "LeftArrowEffect";
}

bool isDrag(const std::string& type) {
  return type == "Drag";
}

// A behaviour that has not started yet, or is already marked removed, does not count.
bool hasLive(const Object& o, bool (*pred)(const std::string&)) {
  for (const auto& b : o.behaviours) {
    if (b->started() && !b->removed() && pred(b->type())) return true;
  }
  return false;
}

}  // namespace

bool visibleOnScreen(const Engine& e, SceneObject h) {
  const World& w = e.world();
  const Object* o = w.get(h);
  if (!o || !w.activeInHierarchy(h)) return false;
  if (o->sprite && o->sprite->color.a < 0.05f) return false;
  // Only the centre is tested, against a view centred on the origin, so an object partly past the
  // edge still counts while its centre is inside.
  const Vec3 c = w.bounds(h).centre();
  return std::fabs(c.x) < w.halfWidth() && std::fabs(c.y) < w.halfHeight();
}

bool liveButton(const Engine& e, SceneObject h) {
  const Object* o = e.world().get(h);
  return o && o->button && o->button->enabled && visibleOnScreen(e, h);
}

bool reachablePoint(const Engine& e, SceneObject h, Vec3& at) {
  const Rect r = e.world().hitRect(h);
  // The middle is tried first, then points off it, so a partly covered object can still be hit.
  // With x from 2 to 4 the first row tries 3, 2.6, 3.4, 2.3 and 3.7. `at` is written only on
  // success.
  for (float fy : {0.5f, 0.3f, 0.7f, 0.15f, 0.85f}) {
    for (float fx : {0.5f, 0.3f, 0.7f, 0.15f, 0.85f}) {
      const Vec3 p{r.min.x + (r.max.x - r.min.x) * fx, r.min.y + (r.max.y - r.min.y) * fy, 0};
      if (std::fabs(p.x) >= e.world().halfWidth() || std::fabs(p.y) >= e.world().halfHeight()) continue;
      if (e.topAt(p) == h) {
        at = p;
        return true;
      }
    }
  }
  return false;
}

// A pulsing button with two pulsing children and a hint beside it scores 2 + 1 + 1 + 3 = 7.
int markScore(const Engine& e, SceneObject h) {
  const World& w = e.world();
  const Object* o = w.get(h);
  if (!liveButton(e, h)) return 0;
  int score = 0;
  if (hasLive(*o, isAttention)) score += 2;
  for (SceneObject c : o->children) {
    if (const Object* k = w.get(c); k && hasLive(*k, isAttention)) score += 1;
  }
  // A pointer beside it: a hint the game names in its roles, or an indicator that bobs or pulses on its own.
  const Rect mine = w.bounds(h);
  // Once set, later objects are skipped, so several pointers still add 3 only once.
  bool pointed = false;
  w.forEachLive([&](SceneObject m) {
    const Object* k = w.get(m);
    if (pointed || m == h || k->button || !visibleOnScreen(e, m)) return;
    const bool shown = k->sprite && k->sprite->shownByCode;
    const std::vector<std::string>& hints = e.registry().roles.hints;
    const bool hint = std::find(hints.begin(), hints.end(), k->name) != hints.end();
    if (!hint && !hasLive(*k, isPointer) && !shown) return;
    const Rect a = w.bounds(m);
    // The gap is 0 where the spans overlap. A control ending at x 3 and a pointer starting at 3.4
    // are 0.4 apart, which is near enough if the y gap is also under 0.5.
    const float gapX = std::max({0.0f, a.min.x - mine.max.x, mine.min.x - a.max.x});
    const float gapY = std::max({0.0f, a.min.y - mine.max.y, mine.min.y - a.max.y});
    pointed = gapX < 0.5f && gapY < 0.5f;
  });
  if (pointed) score += 3;
  return score;
}

SceneObject markedControl(const Engine& e) {
  const World& w = e.world();
  SceneObject best;
  int bestScore = 0;
  w.forEachLive([&](SceneObject h) {
    const int score = markScore(e, h);
    // Requiring score > 0 on a tie keeps `best` from being looked up while it is still invalid.
    if (score > bestScore ||
        (score == bestScore && score > 0 && w.get(h)->sceneOrder < w.get(best)->sceneOrder)) {
      best = h;
      bestScore = score;
    }
  });
  return best;
}

SceneObject carriableObject(const Engine& e) {
  SceneObject found;
  e.world().forEachLive([&](SceneObject h) {
    const Object* o = e.world().get(h);
    if (!found.valid() && o->collider && o->collider->enabled && hasLive(*o, isDrag) && visibleOnScreen(e, h))
      found = h;
  });
  return found;
}

SceneObject dropZone(const Engine& e) {
  const World& w = e.world();
  const Object* controller = w.get(e.controllerObject());
  if (!controller) return {};
  for (const auto& b : controller->behaviours) {
    // The first controller type that declares carrying decides the zone.
    const BehaviourType* type = b->typeInfo();
    if (type && type->controller && type->carry.declared()) return w.find(type->carry.zone);
  }
  return {};
}

SceneObject roleObject(const Engine& e, const std::string& name) {
  return name.empty() ? SceneObject{} : e.world().find(name);
}

}  // namespace loaf
