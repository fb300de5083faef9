// The scene lint: every scene file loads and holds every object, tag and binding its controller uses,
// and every art and sound file it names exists. Faults are found before anyone plays.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/registry.hpp"

namespace loaf {

struct SceneFault {
  int scene;
  std::string message;
  bool notBuilt = false;  // the scene's controller does not exist in this build yet
};

// `game` registers the behaviour types to check against (the game's own by default).
std::vector<SceneFault> checkScenes(const std::string& assetsDir, const GameRegistration& game = {});

}  // namespace loaf
