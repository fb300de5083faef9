// Scene 20, the end of a play-through: the bread truck drives off, then home and replay bounce in.
#pragma once

#include "frame/scene_behaviour.hpp"

namespace loaf {

class Script_21 : public SceneBehaviour {
 public:
  static inline const Needs needs{.names = {"truck", "tyre1", "tyre2", "truckSound", "btnHome", "btnReload"}};
  Script_21();
  void start() override;

  Sequence endScene();
  void btnHome();
  void btnReload();
  void rate_us();
};

}  // namespace loaf
