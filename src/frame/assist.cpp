#include "frame/assist.hpp"

#include <cmath>
#include <numbers>

#include "platform/engine/screen_marks.hpp"
#include "frame/parents_choices.hpp"
#include "platform/engine/engine.hpp"

namespace loaf {
namespace {

using Kind = PointerEvent::Kind;

Vec3 worldOf(const Stage& stage, const PointerEvent& ev) {
  return stage.pointerToWorld(ev.x, ev.y, 0);
}

PointerEvent at(Stage& stage, Kind kind, const Vec3& world) {
  const Vec3 s = stage.worldToScreen(world);
  return PointerEvent{kind, s.x, s.y};
}

// Would a press here do something by itself? Then it is the child's own and passes untouched. Empty
// space and the scene's disabled buttons do nothing; the screen-space layer (the rating panel, the
// grown-ups' cards, the gate) always keeps its taps.
bool takesPress(const Engine& e, SceneObject top) {
  const Object* o = e.world().get(top);
  if (!o) return false;
  if (o->ui) return true;
  if (o->collider && o->collider->enabled) return true;
  if (o->button && o->button->enabled) return true;
  return o->sprite && o->sprite->desc.blocksPointer.value_or(false);
}

// The control a tap on nothing stands for: the next button once it shows, else the marked one.
SceneObject tapTarget(const Engine& e) {
  const SceneObject next = e.world().find("nextButton");
  if (liveButton(e, next)) return next;
  return markedControl(e);
}

bool aimsAtZone(const Engine& e, SceneObject carried, const Vec3& swipe) {
  const SceneObject zone = e.world().find("rect1");
  if (!zone.valid()) return false;
  const Vec3 way = e.world().bounds(zone).centre() - e.world().worldPosition(carried);
  const float a = std::hypot(swipe.x, swipe.y);
  const float b = std::hypot(way.x, way.y);
  if (a < kAssistTapSlop || b <= 0.0f) return false;
  const float cosine = (swipe.x * way.x + swipe.y * way.y) / (a * b);
  return cosine >= std::cos(kAssistAimDegrees * std::numbers::pi_v<float> / 180.0f);
}

// The pointer path that takes the object's position from where it is to the middle of the drop zone.
void startGlide(Engine& e, AssistState& s, SceneObject carried, const Vec3& pointer) {
  const Vec3 target = e.world().bounds(e.world().find("rect1")).centre();
  const Vec3 here = e.world().worldPosition(carried);
  s.gesture = AssistState::Gesture::gliding;
  s.carried = carried;
  s.glideFrom = pointer;
  s.glideTo = Vec3{pointer.x + target.x - here.x, pointer.y + target.y - here.y, 0};
  s.frame = 0;
  s.frames = std::max(1, static_cast<int>(std::lround(kAssistGlideSeconds * e.clock().fps)));
}

void glide(Stage& stage, AssistState& s, std::vector<PointerEvent>& out) {
  Engine& e = stage.engine();
  // Done when the drop has taken the carrying away, the scene has gone, or the path is run.
  const bool dropped = carriableObject(e) != s.carried;
  if (dropped || !e.world().alive(s.carried) || s.frame >= s.frames) {
    const Vec3 p = stage.pointerScreen();
    out.push_back(PointerEvent{Kind::up, p.x, p.y});
    s = AssistState{};
    return;
  }
  ++s.frame;
  const float t = static_cast<float>(s.frame) / static_cast<float>(s.frames);
  // Gentle at both ends.
  const float k = t * t * (3.0f - 2.0f * t);
  out.push_back(at(stage, Kind::move, s.glideFrom + (s.glideTo - s.glideFrom) * k));
}

// The claimed gesture is over: a tap acts on the marked control, a swipe toward the zone glides.
void finish(Stage& stage, AssistState& s, std::vector<PointerEvent>& out) {
  Engine& e = stage.engine();
  const Vec3 swipe = s.to - s.from;
  s.gesture = AssistState::Gesture::none;
  if (std::hypot(swipe.x, swipe.y) < kAssistTapSlop) {
    Vec3 p;
    const SceneObject target = tapTarget(e);
    if (target.valid() && reachablePoint(e, target, p)) {
      out.push_back(at(stage, Kind::move, p));
      out.push_back(at(stage, Kind::down, p));
      out.push_back(at(stage, Kind::up, p));
    }
    return;
  }
  const SceneObject carried = carriableObject(e);
  Vec3 grip;
  if (!carried.valid() || !aimsAtZone(e, carried, swipe) || !reachablePoint(e, carried, grip)) return;
  out.push_back(at(stage, Kind::move, grip));
  out.push_back(at(stage, Kind::down, grip));
  startGlide(e, s, carried, grip);
}

}  // namespace

void assistPointer(Stage& stage, AssistState& s, std::vector<PointerEvent>& events) {
  if (!assistModeOn(stage.prefs())) {
    // Turned off mid-glide: let go of what the glide held.
    if (s.gesture == AssistState::Gesture::gliding) {
      const Vec3 p = stage.pointerScreen();
      events.insert(events.begin(), PointerEvent{Kind::up, p.x, p.y});
    }
    s = AssistState{};
    return;
  }
  Engine& e = stage.engine();
  std::vector<PointerEvent> out;
  if (s.gesture == AssistState::Gesture::gliding) {
    // The child's own events wait until the glide is over.
    glide(stage, s, out);
    events = std::move(out);
    return;
  }
  for (const PointerEvent& ev : events) {
    const Vec3 p = worldOf(stage, ev);
    switch (ev.kind) {
      case Kind::down:
        // A press without a release before it (one lost under an advertisement) starts afresh.
        s = AssistState{};
        if (const SceneObject top = stage.topAt(p); takesPress(e, top)) {
          s.gesture = AssistState::Gesture::passed;
          if (top == carriableObject(e)) s.carried = top;
          s.from = s.to = p;
          out.push_back(ev);
        } else {
          s.gesture = AssistState::Gesture::claimed;
          s.from = s.to = p;
        }
        break;
      case Kind::move:
        // Moves reach nothing without a press, so they pass even while a gesture is claimed: the
        // pointer stays where the finger is.
        s.to = p;
        out.push_back(ev);
        break;
      case Kind::up:
        s.to = p;
        if (s.gesture == AssistState::Gesture::claimed) {
          finish(stage, s, out);
        } else if (s.gesture == AssistState::Gesture::passed && s.carried.valid() &&
                   carriableObject(e) == s.carried && aimsAtZone(e, s.carried, s.to - s.from)) {
          // A real carry let go short of the zone: the object glides on from where it is, still held.
          startGlide(e, s, s.carried, s.to);
        } else {
          s.gesture = AssistState::Gesture::none;
          out.push_back(ev);
        }
        break;
    }
    if (s.gesture == AssistState::Gesture::gliding) break;
  }
  events = std::move(out);
}

}  // namespace loaf
