// Scene 13, mixing: six controls in their fixed order. Wheel 1 starts the station, wheel 2 fills the bowl
// with flour and brings the water jug, the jug and the oil bottle pour, wheel 3 lowers and shakes the
// mixer, wheel 4 turns the flour into dough.
#pragma once

#include "frame/stage_controller.hpp"

namespace loaf {

class Script_14 : public StageController {
 public:
  static inline const Needs needs{.names = {"btnWheel1", "btnWheel2", "btnWheel3", "btnWheel4", "ind1",
                                            "ind2", "ind3", "ind4", "water", "oil", "floorLayer",
                                            "doughLayer", "mixer", "pourSound", "waterParticles",
                                            "oilParticles", "blenderSound"}};
  Script_14();
  void start() override;

  void btnWheel1();
  void btnWheel2();
  void btnWheel3();
  void btnWheel4();
  void btnWater();
  void btnOil();
  Sequence pauseWheel();
  Sequence dropWater();
  Sequence dropOil();
  Sequence flipMixer();

  int count = 0;

 private:
  // The four wheels work alike: the tapped one goes dead, spins, and a run of `pauseWheel` follows.
  void turnWheel(int wheel);
};

}  // namespace loaf
