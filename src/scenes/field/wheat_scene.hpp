// Scene 7: the twelve stalks of wheat grow by themselves, all together; then the celebration plays and
// the next button shows. Nothing else to tap.
#pragma once

#include "frame/stage_controller.hpp"

namespace loaf {

class script_8 : public StageController {
 public:
  static inline const Needs needs{.names = {"wheat_1", "wheat_2", "wheat_3", "wheat_4", "wheat_5", "wheat_6",
                                            "wheat_7", "wheat_8", "wheat_9", "wheat_10", "wheat_11",
                                            "wheat_12"}};
  script_8();
  void start() override;

  Sequence main();
  Sequence wheat_scale();
};

}  // namespace loaf
