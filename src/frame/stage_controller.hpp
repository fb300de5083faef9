// What every stage scene's controller shares: the hidden next button at start-up, the completion
// sequence that shows it, the step that loads the next scene (from the scene table), and (where a scene
// has turning wheels) the wheel helpers.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/scene_behaviour.hpp"

namespace loaf {

class StageController : public SceneBehaviour {
 public:
  enum class Wheels { none, turnAndPause, all };

  explicit StageController(Wheels wheels = Wheels::none);

  // What a tap on the next button sounds like.
  static constexpr const char* kNextSound = "tap.ogg";

  // What the completion sequence and the wheel helpers use. "taskParticles" only matters to a scene that
  // binds `finalCelebrations`; the wheel helpers' names are needed where the helpers are.
  static const Needs& baseNeeds() {
    static const Needs n{.names = {"nextButton", "taskparticles", "finalSound"},
                         .tags = {},
                         .optional = {"taskParticles", "dragingChain"},
                         .optionalTags = {"wheels"}};
    return n;
  }
  void addNeeds(std::vector<std::string>& names, std::vector<std::string>& tags) const override;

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

 private:
  Wheels wheelHelpers_;
};

}  // namespace loaf
