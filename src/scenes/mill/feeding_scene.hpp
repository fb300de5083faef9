// Scene 11, feeding the machine: the child starts it, it shakes and hums, and the conveyor brings the
// stacks one by one for the child to put into its hopper. Grain spurts out, and after the third stack the
// hopper fills with grain. Leaving the scene hides the banner.
#pragma once

#include "frame/stage_controller.hpp"
#include "interaction/drag.hpp"

namespace loaf {

class Script_12 : public StageController {
 public:
  static inline const Needs needs{
      .names = {"btnMachine", "ind1", "ind2", "machine", "machineSound", "stack1", "stack2", "stack3",
                "grainParticles", "grainLayer", "rect1"},
      .uses = {&Drag::needs},
      .carry = {.zone = "rect1",
                .step = "dropStack",
                .indicator = "ind2",
                .press = {carry::order(10), carry::pause, carry::unitScale, carry::show},
                .drop = {carry::order(3), carry::hide},
                .release = {carry::order(3), carry::resume, carry::unitScale, carry::hide}}};
  Script_12();
  void start() override;

  void btnMachine();
  void applyDrag();
  void dropStack();
  Sequence dropStack1();
  Sequence dropStack2();
  Sequence dropStack3();
  void next() override;

  // Stacks dropped so far; the drop that raises it to k feeds stack k.
  int count = 0;
};

}  // namespace loaf
