/*
 * Gives the behaviour's own object one endless back-and-forth tween at start.
 */
#include "frame/attention_effects.hpp"

namespace loaf {

void ButtonEffect::start() {
  // This lean sets one end of the rocking.
  stage().turn(self(), 5.0f);
  tweenRotate(self(), {.z = -5, .speed = 45, .ease = EaseCurve::linear, .loop = LoopMode::pingPong});
}

void ScaleBtnEffect::start() {
  // The target builds on the object's own scale: 1.0 pulses to 1.1.
  const Vec3 s = stage().getLocalScale(self());
  tweenScale(self(), {.x = s.x + 0.1f,
                      .y = s.y + 0.1f,
                      .time = 0.5,
                      .ease = EaseCurve::easeOutElastic,
                      .loop = LoopMode::pingPong});
}

}  // namespace loaf
