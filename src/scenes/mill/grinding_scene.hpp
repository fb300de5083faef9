// Scene 12, grinding: the conveyor brings a pot of grain, the child carries it to the mill and it pours
// its grain in; the grinding head comes down, the child pulls its two levers and the stone grinds for four
// seconds; last, the child turns the mill's two wheels. Then on to the loading scene.
#pragma once

#include "frame/stage_controller.hpp"
#include "interaction/drag.hpp"

namespace loaf {

class Script_13 : public StageController {
 public:
  static inline const Needs needs{
      .names = {"pot", "frontLayer", "grainLayer", "grainParticles", "machine", "btnHandle1", "btnHandle2",
                "grinder", "rod", "machineSound", "btnWheel1", "btnWheel2", "ind1", "ind2", "ind3", "ind4",
                "ind5", "rect1"},
      .uses = {&Drag::needs},
      .carry = {.zone = "rect1",
                .step = "pot",
                .indicator = "ind1",
                .press = {carry::pause, carry::unitScale, carry::show},
                .drop = {carry::hide},
                .release = {carry::resume, carry::unitScale, carry::hide}}};
  Script_13();
  void start() override;

  void applyDrag();
  void pot();
  Sequence pourGrains();
  void btnHandle1();
  void btnHandle2();
  Sequence startGrinding();
  Sequence flipGrinder();
  void btnWheel1();
  void btnWheel2();
  Sequence pauseWheel();

  // Wheel taps handled so far, counted a second after each tap.
  int count = 0;
};

}  // namespace loaf
