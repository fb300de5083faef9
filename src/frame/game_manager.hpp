// The little state that outlives a scene: how many times the loading interstitial has been reached
// since the last reset.
#pragma once

#include <cstdint>

namespace loaf {

struct GameManager {
  std::int32_t adCount = 0;

  // The one instance of the process, created on first use and never replaced.
  static GameManager& Instance() {
    static GameManager instance;
    return instance;
  }
};

}  // namespace loaf
