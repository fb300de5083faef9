#include "scenes/mill/departure_scene.hpp"

namespace loaf {

Script_10::Script_10() {
  step("stopSound", &Script_10::stopSound);
}

// The truck faces left, so its tyres, mirrored with it, turn back to roll forward.
void Script_10::start() {
  hideNextButton();
  tweenMove("truck", {.x = -3.81, .time = 6, .ease = EaseCurve::linear});
  for (const char* tyre : {"tyre1", "tyre2", "tyre3"}) {
    tweenRotate(tyre, {.z = -1500, .speed = 400, .ease = EaseCurve::linear, .loop = LoopMode::loop});
  }
  callLater(&Script_10::stopSound, 6.0);
}

void Script_10::stopSound() {
  stopSound("truckSound");
  for (const char* tyre : {"tyre1", "tyre2", "tyre3"}) tweenStop(tyre);
  finalCelebrations2();
}

}  // namespace loaf
