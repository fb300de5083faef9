// Keeps one music object for the whole process: the first object with this behaviour survives every
// scene load; any later copy removes itself in the frame it appears, so the tune never restarts.
#pragma once

#include <cstdint>

#include "frame/scene_behaviour.hpp"

namespace loaf {

class BgSoundController : public SceneBehaviour {
 public:
  void awake() override;
};

}  // namespace loaf
