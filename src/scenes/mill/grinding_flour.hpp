// Placed on the flour sack of the grinding scene: what the mill does with the grain, shown without
// touching the controller's objects' tweens. While the pot pours, the hopper fills (the grain's upper
// parts come up from where they wait, hidden inside the machine's housing); while the stone is down in the
// hopper, the grain goes down part by part, flour puffs out of the sack and the sack fills.
#pragma once

#include "frame/scene_behaviour.hpp"

namespace loaf {

class GrindingFlour : public SceneBehaviour {
 public:
  static inline const Needs needs{.names = {"frontLayer", "grainSlice2", "grainSlice3", "grainPark",
                                            "grinder", "flourSack", "flourPuffs"}};
  GrindingFlour();
  void start() override;
  Sequence watch();

 private:
  Vec3 slot2_{};
  Vec3 slot3_{};
  double pourStart_ = -1;
  double ground_ = 0;
  bool puffing_ = false;
  bool emptied_ = false;
};

}  // namespace loaf
