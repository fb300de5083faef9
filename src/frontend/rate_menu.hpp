// The rating dialog of scene 18: the star controls fill a row of stars, the close control puts the panel
// away, and the rate control records that the player has rated and opens the game's page in the store.
#pragma once

#include "frame/scene_behaviour.hpp"
#include "platform/engine/registry.hpp"

namespace loaf {

class RateMenu : public SceneBehaviour {
 public:
  static inline const Needs needs{.fields = {{"menu", Field::object}, {"Stars", Field::object}}};
  explicit RateMenu(const BehaviourSettings& s);
  void awake() override;

  void SelectStars(int count);
  void closeRateMenu();
  void Rate();

  // The panel the close control deactivates; the scene binds the same one to Script_19's `ratingMenu`.
  SceneObject menu;
  // The row of star slots: each child is a slot, and a slot's first child is its filled star.
  SceneObject Stars;
};

}  // namespace loaf
