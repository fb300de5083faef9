// Scene 10, the lifter: it drives in with a stack on its platform; the child carries the stack onto the
// conveyor, which takes it into the machine while the lifter goes back for the next one. Three times.
#pragma once

#include <string>

#include "frame/stage_controller.hpp"
#include "interaction/drag.hpp"

namespace loaf {

class Script_11 : public StageController {
 public:
  static inline const Needs needs{
      .names = {"lifter", "tyre1", "tyre2", "stack1", "stack2", "stack3", "ind1", "rect1", "scene_11"},
      .uses = {&Drag::needs},
      .carry = {.zone = "rect1",
                .step = "placeStack",
                .indicator = "ind1",
                .press = {carry::order(10), carry::pause, carry::unitScale, carry::show},
                .drop = {carry::hide},
                .release = {carry::resume, carry::unitScale, carry::hide, carry::order(2)}}};
  Script_11();
  void start() override;

  Sequence showLifter();
  void placeStack();
  Sequence placeStack1();
  Sequence placeStack2();
  Sequence placeStack3();

  // Stacks dropped so far; the drop that raises it to k places stack k.
  int count = 0;

 private:
  // Stack k settles on the conveyor and rides off; the lifter fetches stack n meanwhile.
  Sequence rideAndFetch(std::string k, std::string n, void (StageController::*wheelsOn)());
  void tyresForward();
  void tyresBack();
};

}  // namespace loaf
