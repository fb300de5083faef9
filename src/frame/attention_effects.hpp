// The two effects controllers attach to draw the eye to what is to be used next: ButtonEffect rocks
// the object by five degrees either way, ScaleBtnEffect pulses it a little larger. Each issues one
// looping tween when it starts and never touches it again.
#pragma once

#include "frame/scene_behaviour.hpp"

namespace loaf {

class ButtonEffect : public SceneBehaviour {
 public:
  void start() override;
};

class ScaleBtnEffect : public SceneBehaviour {
 public:
  void start() override;
};

}  // namespace loaf
