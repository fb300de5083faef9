// What in a scene asks for a child's touch, read from what the screen shows: the control that is enabled
// and marked (an attention effect on it or on a child, or beside it a hint the game names in its roles, an
// indicator that bobs or pulses, or a sprite the scene has just tinted into view), the object that can be
// carried and the zone it goes to. The assist mode and the headless autoplay both read the screen this way.
#pragma once

#include "platform/engine/engine.hpp"

namespace loaf {

// Drawn, active and inside the screen.
bool visibleOnScreen(const Engine& e, SceneObject h);
// An enabled button that can be seen.
bool liveButton(const Engine& e, SceneObject h);
// A point inside the object where a press reaches it (nothing lies on top there).
bool reachablePoint(const Engine& e, SceneObject h, Vec3& at);
// How strongly an enabled control asks to be tapped (0: not at all).
int markScore(const Engine& e, SceneObject h);
// The enabled control that is marked most strongly (the first in scene order among equals); invalid
// when none is.
SceneObject markedControl(const Engine& e);
// The object that can be carried now: an enabled collider with a live Drag, in sight.
SceneObject carriableObject(const Engine& e);
// The scene's drop zone: the object its controller's carrying names (invalid when it carries nothing).
SceneObject dropZone(const Engine& e);
// The active object the game gives this role (invalid when there is none).
SceneObject roleObject(const Engine& e, const std::string& name);

}  // namespace loaf
