// Small looping effects that scene files place on buttons, arrows and decorations. Each acts on its own
// object once, when its scene starts, and then does nothing more.
#pragma once

#include "frame/scene_behaviour.hpp"

namespace loaf {

// Squeezes the object to 0.98 wide and back.
class ArrowEffect : public SceneBehaviour {
 public:
  void start() override;
};

// Breathes the object to 1.06 and back.
class PlayButtonTween : public SceneBehaviour {
 public:
  void start() override;
};

// Bobs the object 0.2 down and back.
class DownArrowEffect : public SceneBehaviour {
 public:
  void start() override;
};

// Bobs the object 0.2 to the right and back.
class LeftArrowEffect : public SceneBehaviour {
 public:
  void start() override;
};

// Turns the object slowly backwards, once, for about twelve minutes.
class Rotation : public SceneBehaviour {
 public:
  void start() override;
};

// Blinks the sprite off and on with random half-periods of up to a second.
class BlinkEffect : public SceneBehaviour {
 public:
  BlinkEffect();
  void start() override;
  Sequence blink();
  // The same sequence again, as a new one.
  void again();

  float time = 0.0f;
};

}  // namespace loaf
