// Scene 19, bread placing: three breads come in on the belt one after another; each pulses and is carried
// into the basket, where it settles, and the next one is brought in.
#pragma once

#include "frame/stage_controller.hpp"
#include "interaction/drag.hpp"

namespace loaf {

class Script_20 : public StageController {
 public:
  static inline const Needs needs{
      .names = {"bread1", "bread2", "bread3", "ind1", "rect1", "scene_20"},
      .uses = {&Drag::needs},
      .carry = {.zone = "rect1",
                .step = "placeBread",
                .indicator = "ind1",
                .press = {carry::order(10), carry::pause, carry::unitScale, carry::show},
                .drop = {carry::order(2), carry::hide},
                .release = {carry::resume, carry::unitScale, carry::hide, carry::order(2)}}};
  Script_20();
  void start() override;

  void applyDrag();
  void placeBread();
  Sequence placebread1();
  Sequence placebread2();
  Sequence placebread3();

  int count = 0;
};

}  // namespace loaf
