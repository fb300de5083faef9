/*
 * Shared ending and wheel handling for stage scenes. The constructor registers the methods as
 * named steps; a celebration plays, the next button appears, and its tap loads the scene that the
 * table puts after the current one. Scenes with turning wheels opt in through the Wheels value,
 * which decides both the extra steps and the extra needs.
 */
#include "frame/stage_controller.hpp"

#include "frame/scene_table.hpp"

namespace loaf {

StageController::StageController(Wheels wheelHelpers) : wheelHelpers_(wheelHelpers) {
  step("finalCelebrations", &StageController::finalCelebrations);
  step("finalCelebrations2", &StageController::finalCelebrations2);
  step("shownextButton", &StageController::shownextButton);
  step("nextButton", &StageController::nextButton);
  step("next", &StageController::next);
  if (wheelHelpers != Wheels::none) {
    step("rotatewheels", &StageController::rotatewheels);
    step("pauseWheels", &StageController::pauseWheels);
  }
  if (wheelHelpers == Wheels::all) step("resumeWheels", &StageController::resumeWheels);
}

// Only scenes with wheel helpers must hold the chain sound and the tagged wheels.
void StageController::addNeeds(std::vector<std::string>& names, std::vector<std::string>& tags) const {
  if (wheelHelpers_ == Wheels::none) return;
  names.push_back("dragingChain");
  tags.push_back("wheels");
}

void StageController::hideNextButton() {
  // The button is disabled and made transparent but stays active, so shownextButton can enable it
  // without the fault for inactive objects.
  setButtonEnabled("nextButton", false);
  setSpriteColor("nextButton", 1, 1, 1, 0);
}

void StageController::finalCelebrations() {
  playParticles("taskParticles");
  playSound("finalSound");
}

void StageController::finalCelebrations2() {
  playParticles("taskparticles");
  playSound("finalSound");
  // Unlike finalCelebrations, this one brings up the next button itself, after a delay.
  callLater(&StageController::shownextButton, 2.0);
}

void StageController::shownextButton() {
  setButtonEnabled("nextButton", true);
  setSpriteColor("nextButton", 1, 1, 1, 1);
}

void StageController::nextButton() {
  // Heard in the frame of the tap, while the next scene loads.
  stage().playEffect(kNextSound);
  next();
}

void StageController::next() {
  // From scene 5 this loads 6; from 12 it returns to 1, the loading interstitial.
  loadScene(nextScene(stage().currentScene()));
}

void StageController::rotatewheels() {
  playSound("dragingChain");
  wheels = findAllWithTag("wheels");
  for (SceneObject wheel : wheels) {
    tweenRotate(wheel, {.z = -1500, .speed = 200, .ease = EaseCurve::linear, .loop = LoopMode::loop});
  }
}

void StageController::pauseWheels() {
  stopSound("dragingChain");
  wheels = findAllWithTag("wheels");
  for (SceneObject wheel : wheels) tweenPause(wheel);
}

void StageController::resumeWheels() {
  playSound("dragingChain");
  // Collected afresh, then resumed: this continues the tweens rotatewheels began and creates none.
  wheels = findAllWithTag("wheels");
  for (SceneObject wheel : wheels) tweenResume(wheel);
}

}  // namespace loaf
