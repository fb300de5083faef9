// What every stage scene's controller shares: the hidden next button at start-up, the completion
// sequence that shows it, the step that loads the next scene, and (where a scene has turning wheels)
// the wheel helpers.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/scene_behaviour.hpp"

namespace loaf {

class StageController : public SceneBehaviour {
 public:
  enum class Wheels { none, turnAndPause, all };

  // `nextScene` is what the next button loads.
  StageController(int nextScene, Wheels wheels = Wheels::none);

  // The completion sequence.
  void finalCelebrations();
  void finalCelebrations2();
  void shownextButton();
  void nextButton();
  virtual void next();

  // The wheel helpers.
  void rotatewheels();
  void pauseWheels();
  void resumeWheels();

  std::vector<SceneObject> wheels;

 protected:
  // First thing at every stage scene's start: the next button is present but invisible and dead.
  void hideNextButton();

  int nextScene_;
};

}  // namespace loaf
