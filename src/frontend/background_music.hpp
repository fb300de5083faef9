// Keeps one music object for the whole process: the first object with this behaviour survives every
// scene load; any later copy removes itself in the frame it appears, so the tune never restarts.
#pragma once

#include <cstdint>

#include "frame/scene_behaviour.hpp"

namespace loaf {

class BgSoundController : public SceneBehaviour {
 public:
  void awake() override;

  // The surviving behaviour's id (0: none). A behaviour that no longer lives counts as none.
  static std::uint64_t instance;
  static std::uint64_t Instance() { return instance; }
};

}  // namespace loaf
