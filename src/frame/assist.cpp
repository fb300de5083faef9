#include "frame/assist.hpp"

#include <cmath>
#include <numbers>

#include "frame/parents_choices.hpp"
#include "platform/engine/registry.hpp"
#include "platform/stage.hpp"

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

// The control a tap on nothing stands for: the next button once it shows, else the marked one.
SceneObject tapTarget(const Stage& stage) {
  const SceneObject next = stage.find(stage.registry().roles.next);
  if (stage.isLiveButton(next)) return next;
  return stage.markedControl();
}

bool aimsAtZone(const Stage& stage, SceneObject carried, const Vec3& swipe) {
  const SceneObject zone = stage.dropZone();
  if (!zone.valid()) return false;
  const Vec3 way = stage.getBounds(zone).centre() - stage.getPosition(carried);
  const float a = std::hypot(swipe.x, swipe.y);
  const float b = std::hypot(way.x, way.y);
  if (a < kAssistTapSlop || b <= 0.0f) return false;
  const float cosine = (swipe.x * way.x + swipe.y * way.y) / (a * b);
  return cosine >= std::cos(kAssistAimDegrees * std::numbers::pi_v<float> / 180.0f);
}

// The pointer path that takes the object's position from where it is to the middle of the drop zone.
void startGlide(const Stage& stage, AssistState& s, SceneObject carried, const Vec3& pointer) {
  const Vec3 target = stage.getBounds(stage.dropZone()).centre();
  const Vec3 here = stage.getPosition(carried);
  s.gesture = AssistState::Gesture::gliding;
  s.carried = carried;
  s.glideFrom = pointer;
  s.glideTo = Vec3{pointer.x + target.x - here.x, pointer.y + target.y - here.y, 0};
  s.frame = 0;
  s.frames = std::max(1, static_cast<int>(std::lround(kAssistGlideSeconds * stage.fps())));
}

void glide(Stage& stage, AssistState& s, std::vector<PointerEvent>& out) {
  // Done when the drop has taken the carrying away, the scene has gone, or the path is run.
  const bool dropped = stage.carriableObject() != s.carried;
  if (dropped || !stage.alive(s.carried) || s.frame >= s.frames) {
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
  const Vec3 swipe = s.to - s.from;
  s.gesture = AssistState::Gesture::none;
  if (std::hypot(swipe.x, swipe.y) < kAssistTapSlop) {
    Vec3 p;
    const SceneObject target = tapTarget(stage);
    if (target.valid() && stage.reachablePoint(target, p)) {
      out.push_back(at(stage, Kind::move, p));
      out.push_back(at(stage, Kind::down, p));
      out.push_back(at(stage, Kind::up, p));
    }
    return;
  }
  const SceneObject carried = stage.carriableObject();
  Vec3 grip;
  if (!carried.valid() || !aimsAtZone(stage, carried, swipe) || !stage.reachablePoint(carried, grip)) return;
  out.push_back(at(stage, Kind::move, grip));
  out.push_back(at(stage, Kind::down, grip));
  startGlide(stage, s, carried, grip);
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
        // A press that does something by itself is the child's own and passes untouched: empty space and
        // the scene's disabled buttons do nothing; the screen-space layer (the rating panel, the grown-ups'
        // cards, the gate) always keeps its taps.
        if (const SceneObject top = stage.topAt(p); stage.takesPress(top)) {
          s.gesture = AssistState::Gesture::passed;
          if (top == stage.carriableObject()) s.carried = top;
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
                   stage.carriableObject() == s.carried && aimsAtZone(stage, s.carried, s.to - s.from)) {
          // A real carry let go short of the zone: the object glides on from where it is, still held.
          startGlide(stage, s, s.carried, s.to);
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
