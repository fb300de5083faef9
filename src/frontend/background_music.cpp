#include "frontend/background_music.hpp"

namespace loaf {

std::uint64_t BgSoundController::instance = 0;

void BgSoundController::awake() {
  if (instance != 0 && instance != id() && stage().behaviourAlive(instance)) {
    stage().destroy(self());
    return;
  }
  instance = id();
  stage().keepAcrossLoads(self());
}

}  // namespace loaf
