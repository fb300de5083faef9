// Scene 14, the dough conveyor: wheel 1 starts the station, then each of three presses of wheel 2 drops
// the next piece of dough onto the belt, which carries it along while its wheels turn for a second. The
// banner advertisement shows while the scene is open.
#pragma once

#include "frame/stage_controller.hpp"

namespace loaf {

class Script_15 : public StageController {
 public:
  static inline const Needs needs{
      .names = {"btnWheel1", "btnWheel2", "ind1", "ind2", "dough1", "dough2", "dough3"}};
  Script_15();
  void start() override;

  void btnWheel1();
  void btnWheel2();
  Sequence pauseWheel();
  Sequence landDough();
  void next() override;

  int count = 0;
};

}  // namespace loaf
