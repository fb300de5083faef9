/*
 * The music id in the shared game state picks the survivor: a live holder wins, otherwise this
 * object claims it.
 */
#include "frontend/background_music.hpp"

namespace loaf {

void BgSoundController::awake() {
  std::uint64_t& instance = game().musicInstance;
  if (instance != 0 && instance != id() && stage().behaviourAlive(instance)) {
    stage().destroy(self());
    return;
  }
  instance = id();
  stage().keepAcrossLoads(self());
}

}  // namespace loaf
