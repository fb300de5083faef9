// Scene 1, between the chapters: three dots drop into a row while an interstitial shows, then the
// arrival is counted and the next chapter loads.
#pragma once

#include "frame/scene_behaviour.hpp"

namespace loaf {

class script_2 : public SceneBehaviour {
 public:
  static inline const Needs needs{
      .names = {"dot1", "dot2", "dot3", "seedlingLoad", "flourLoad", "breadLoad"}};
  script_2();
  void start() override;
  Sequence main();

 private:
  void loadTheTruck();
};

}  // namespace loaf
