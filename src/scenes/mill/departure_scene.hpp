// Scene 9, the loaded truck on its way: it drives across for 6 seconds, engine humming, and stops at the
// windmill. The child only taps the next button.
#pragma once

#include "frame/stage_controller.hpp"

namespace loaf {

class Script_10 : public StageController {
 public:
  static inline const Needs needs{.names = {"truck", "truckSound", "tyre1", "tyre2", "tyre3"}};
  Script_10();
  void start() override;

  // The step that ends the drive; it shares its name with the operation it uses.
  void stopSound();

 private:
  using StageController::stopSound;
};

}  // namespace loaf
