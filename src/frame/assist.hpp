// The assist mode, for the youngest players and for hands that do not aim well yet (off unless a
// grown-up turns it on in the corner). A tap anywhere the game would ignore acts on the one control
// that is enabled and marked; a short swipe that points roughly toward the drop zone, from anywhere or
// from the pulsing object itself, carries that object the rest of the way with a gentle glide, through
// a real press, carry and release, so the drop is exactly the one a child's own carry makes. With the
// mode off the pointer's events pass untouched.
#pragma once

#include <vector>

#include "platform/engine/backend.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/scene_object.hpp"

namespace loaf {

class Stage;

struct AssistState {
  enum class Gesture { none, passed, claimed, gliding };
  Gesture gesture = Gesture::none;
  Vec3 from;  // where the finger went down (world)
  Vec3 to;    // where it is now
  // The object that can be carried, when the press went to it; and the one the glide carries.
  SceneObject carried;
  // The glide: the pointer from `glideFrom` to `glideTo`, eased, over `frames` frames.
  Vec3 glideFrom;
  Vec3 glideTo;
  int frame = 0;
  int frames = 0;
};

// A swipe shorter than this is a tap (scene units), as for buttons.
inline constexpr float kAssistTapSlop = 0.6f;
// How far from the way to the drop zone a swipe may point and still count (degrees).
inline constexpr float kAssistAimDegrees = 50.0f;
inline constexpr double kAssistGlideSeconds = 0.8;

// Rewrites one frame's pointer events when the assist mode is on.
void assistPointer(Stage& stage, AssistState& state, std::vector<PointerEvent>& events);

}  // namespace loaf
