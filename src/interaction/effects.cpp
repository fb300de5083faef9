/*
 * Most effects hand their object one tween at start and leave it to run, back and forth or, for
 * the rotation, once. Blinking has no tween: blink() plays one off-and-on cycle and ends by having
 * again() start the next.
 */
#include "interaction/effects.hpp"

namespace loaf {

void ArrowEffect::start() {
  tweenScale(self(), {.x = 0.98, .speed = 0.1, .ease = EaseCurve::linear, .loop = LoopMode::pingPong});
}

void PlayButtonTween::start() {
  tweenScale(self(), {.scale = Vec3(1.06f, 1.06f, 0.0f),
                      .time = 0.5,
                      .ease = EaseCurve::linear,
                      .loop = LoopMode::pingPong});
}

void DownArrowEffect::start() {
  // Read at start, so the bob is relative to where the object stands then: from y 1.0 it goes to
  // 0.8 and back.
  const Vec3 p = getPosition(self());
  tweenMove(self(), {.position = Vec3(p.x, p.y - 0.2f, 0.0f),
                     .time = 0.5,
                     .ease = EaseCurve::easeOutSine,
                     .loop = LoopMode::pingPong});
}

void LeftArrowEffect::start() {
  const Vec3 p = getPosition(self());
  tweenMove(self(), {.position = Vec3(p.x + 0.2f, p.y, 0.0f),
                     .time = 0.5,
                     .ease = EaseCurve::easeOutSine,
                     .loop = LoopMode::pingPong});
}

void Rotation::start() {
  stage().turn(self(), 5.0f);
  tweenRotate(self(), {.z = -15000, .speed = 20, .ease = EaseCurve::linear});
}

BlinkEffect::BlinkEffect() {
  routine("blink", &BlinkEffect::blink);
}

void BlinkEffect::start() {
  startSequence(blink());
}

Sequence BlinkEffect::blink() {
  hide(self());
  time = stage().random01();
  co_await wait(time);
  show(self());
  // A second draw, so the two halves differ: 0.3 hidden and 0.6 shown make a cycle of 0.9 s.
  time = stage().random01();
  co_await wait(time);
  again();
}

void BlinkEffect::again() {
  startSequence(blink());
}

}  // namespace loaf
