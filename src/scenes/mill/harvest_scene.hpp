// Scene 8, loading the harvest: the flatbed backs in, the child carries three stacks of sheaves onto it
// one after another, and it drives off with them.
#pragma once

#include "frame/stage_controller.hpp"
#include "interaction/drag.hpp"

namespace loaf {

class Script_9 : public StageController {
 public:
  // The flatbed has three tyres; the third turns with the other two.
  static inline const Needs needs{
      .names = {"truck", "tyre1", "tyre2", "tyre3", "stack1", "stack2", "stack3", "ind1", "rect1"},
      .uses = {&Drag::needs},
      .carry = {.zone = "rect1",
                .step = "placeStack",
                .indicator = "ind1",
                .press = {carry::order(10), carry::pause, carry::unitScale, carry::show},
                .drop = {carry::hide},
                .release = {carry::resume, carry::unitScale, carry::hide, carry::orderByName},
                .orderByName = {{"stack1", 5}, {"stack2", 3}, {"stack3", 4}}}};
  Script_9();
  void start() override;

  Sequence showTruck();
  void placeStack();
  Sequence placeStack1();
  Sequence placeStack2();
  Sequence placeStack3();

  // Stacks dropped so far; the drop that raises it to k places stack k.
  int count = 0;

 private:
  void spinTyres(double z, double speed);
  void stopTyres();
};

}  // namespace loaf
