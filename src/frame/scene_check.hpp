// The scene lint: every scene file loads and holds every object, tag and binding its controller uses,
// and every art and sound file it names exists. Faults are found before anyone plays.
#pragma once

#include <string>
#include <vector>

namespace loaf {

struct SceneFault {
  int scene;
  std::string message;
  bool notBuilt = false;  // the scene's controller does not exist in this build yet
};

std::vector<SceneFault> checkScenes(const std::string& assetsDir);

}  // namespace loaf
