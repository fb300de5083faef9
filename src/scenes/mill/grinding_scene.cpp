/*
 * Leads the child through the grinding in a fixed order: carry the pot, pull two handles, turn two
 * wheels. Each control stays disabled until the step before it enables it, and an indicator is
 * shown along with it. Steps started by a tap return at once and leave the timed work to
 * sequences. GrindingFlour watches frontLayer and the grinder that this controller moves, so their
 * scales, heights and timings matter to it too.
 */
#include "scenes/mill/grinding_scene.hpp"

#include "frame/attention_effects.hpp"

namespace loaf {

Script_13::Script_13() : StageController(Wheels::turnAndPause) {
  step("applyDrag", &Script_13::applyDrag);
  step("pot", &Script_13::pot);
  routine("pourGrains", &Script_13::pourGrains);
  step("btnHandle1", &Script_13::btnHandle1);
  step("btnHandle2", &Script_13::btnHandle2);
  routine("startGrinding", &Script_13::startGrinding);
  routine("flipGrinder", &Script_13::flipGrinder);
  step("btnWheel1", &Script_13::btnWheel1);
  step("btnWheel2", &Script_13::btnWheel2);
  routine("pauseWheel", &Script_13::pauseWheel);
}

void Script_13::start() {
  hideNextButton();
  count = 0;
  disable("btnWheel1");
  disable("btnWheel2");
  disable("btnHandle1");
  disable("btnHandle2");
  // GrindingFlour takes an x scale above 0.5 as the start of the pour, so the layer must stay at
  // zero until pourGrains sets it to 1.
  setLocalScale("frontLayer", {0, 0, 0});
  for (const char* ind : {"ind1", "ind2", "ind3", "ind4", "ind5"}) hide(ind);
  rotatewheels();
  tweenMove("pot", {.x = -3.18161,
                    .time = 1.5,
                    .ease = EaseCurve::linear,
                    .oncomplete = &Script_13::applyDrag,
                    .oncompletetarget = self()});
}

void Script_13::applyDrag() {
  pauseWheels();
  attach<Drag>("pot");
  attach<ScaleBtnEffect>("pot");
}

void Script_13::pot() {
  startSequence(&Script_13::pourGrains);
}

Sequence Script_13::pourGrains() {
  tweenMove("pot", {.x = -1.155277, .y = 1.008046, .time = 0.5, .ease = EaseCurve::linear});
  co_await wait(0.5);
  tweenRotate("pot", {.z = 275.02, .time = 0.5, .ease = EaseCurve::linear});
  co_await wait(0.5);
  setLocalScale("frontLayer", {1, 1, 0});
  playParticles("grainParticles");
  tweenScale("grainLayer", {.x = 0, .y = 0, .time = 4, .ease = EaseCurve::linear});
  // GrindingFlour raises the grain's middle at 1.3 seconds and its top at 2.6, both within these
  // 4.
  co_await wait(4);
  stopParticles("grainParticles");
  co_await wait(0.5);
  tweenMove("pot", {.x = -6, .time = 1, .ease = EaseCurve::linear});
  co_await wait(1);
  tweenMove("machine", {.y = 1.58, .time = 0.5, .ease = EaseCurve::linear});
  co_await wait(0.5);
  show("ind2");
  enable("btnHandle1");
  disable("btnHandle2");
}

void Script_13::btnHandle1() {
  // Heard at once, in the frame of the pull.
  stage().playEffect("lever.ogg");
  hide("ind2");
  disable("btnHandle1");
  show("ind3");
  enable("btnHandle2");
  setLocalScale("btnHandle1", {1, -1, 0});
}

void Script_13::btnHandle2() {
  stage().playEffect("lever.ogg");
  hide("ind3");
  setLocalScale("btnHandle2", {1, -1, 0});
  disable("btnHandle2");
  startSequence(&Script_13::startGrinding);
}

Sequence Script_13::startGrinding() {
  tweenMove("grinder", {.y = -2.52, .time = 1, .ease = EaseCurve::linear, .local = true});
  co_await wait(1);
  playSound("machineSound");
  startSequence(&Script_13::flipGrinder);
  // GrindingFlour needs 3.2 seconds of grinding to show the sack full, so a much shorter hold
  // could leave it part filled.
  co_await wait(4);
  stopSequence(&Script_13::flipGrinder);
  stopSound("machineSound");
  tweenMove("grinder", {.y = -0.73, .time = 1, .ease = EaseCurve::linear, .local = true});
  co_await wait(1);
  show("ind4");
  enable("btnWheel1");
}

// Shakes the rod by mirroring it back and forth; each run starts the next.
Sequence Script_13::flipGrinder() {
  co_await wait(0.2);
  setLocalScale("rod", {-1, 1, 0});
  co_await wait(0.2);
  setLocalScale("rod", {1, 1, 0});
  // Without an end of its own, the shaking lasts until startGrinding calls stopSequence.
  startSequence(&Script_13::flipGrinder);
}

void Script_13::btnWheel1() {
  // Its ratchet clicks round for the second it turns.
  stage().playEffect("wheel_turn.ogg");
  // A second tap would start another pauseWheel and push count to 2 before the second wheel had
  // been turned.
  disable("btnWheel1");
  hide("ind4");
  // One second at speed 200 falls far short of 1500, so it is pauseWheel that ends the turn, not
  // the tween.
  tweenRotate("btnWheel1", {.z = -1500, .speed = 200, .ease = EaseCurve::linear});
  startSequence(&Script_13::pauseWheel);
}

void Script_13::btnWheel2() {
  stage().playEffect("wheel_turn.ogg");
  disable("btnWheel2");
  hide("ind5");
  tweenRotate("btnWheel2", {.z = -1500, .speed = 200, .ease = EaseCurve::linear});
  startSequence(&Script_13::pauseWheel);
}

// Serves both wheels and tells them apart by count, which works because btnWheel2 is enabled only
// after the first run has counted.
Sequence Script_13::pauseWheel() {
  co_await wait(1);
  count += 1;
  if (count == 1) {
    tweenStop("btnWheel1");
    enable("btnWheel2");
    show("ind5");
  } else if (count == 2) {
    tweenStop("btnWheel2");
    co_await wait(0.5);
    finalCelebrations2();
  }
}

}  // namespace loaf
