/*
 * Passes control along a chain: each tapped control shuts itself and starts a timed routine, and
 * that routine opens the next control. The four wheels share turnWheel and pauseWheel, where count
 * tells which wheel was tapped. Water and oil have their own routines between wheels 2 and 3 and
 * leave count alone, so wheel 3 still finds it at 2 and raises it to 3.
 */
#include "scenes/bakery/mixing_scene.hpp"

#include <string>

#include "frame/attention_effects.hpp"
#include "scenes/bakery/sounds.hpp"

namespace loaf {

Script_14::Script_14() {
  step("btnWheel1", &Script_14::btnWheel1);
  step("btnWheel2", &Script_14::btnWheel2);
  step("btnWheel3", &Script_14::btnWheel3);
  step("btnWheel4", &Script_14::btnWheel4);
  step("btnWater", &Script_14::btnWater);
  step("btnOil", &Script_14::btnOil);
  routine("pauseWheel", &Script_14::pauseWheel);
  routine("dropWater", &Script_14::dropWater);
  routine("dropOil", &Script_14::dropOil);
  routine("flipMixer", &Script_14::flipMixer);
}

void Script_14::start() {
  hideNextButton();
  count = 0;
  // Wheel 1 and its indicator are left as they are, so the chain can begin there; the later
  // controls wait for their turn.
  disable("btnWheel2");
  hide("ind2");
  disable("btnWheel3");
  hide("ind3");
  disable("btnWheel4");
  hide("ind4");
  disable("water");
  disable("oil");
}

void Script_14::btnWheel1() {
  turnWheel(1);
}

void Script_14::btnWheel2() {
  turnWheel(2);
}

void Script_14::btnWheel3() {
  turnWheel(3);
}

void Script_14::btnWheel4() {
  turnWheel(4);
}

// The number builds the object names: 3 gives "btnWheel3" and "ind3". Disabling comes first, as a
// second tap within the spin would raise count twice and skip a stage.
void Script_14::turnWheel(int wheel) {
  const std::string n = std::to_string(wheel);
  disable("btnWheel" + n);
  hide("ind" + n);
  tweenRotate("btnWheel" + n, {.z = -1500, .speed = 200, .ease = EaseCurve::linear});
  startSequence(&Script_14::pauseWheel);
  stage().playEffect(bakery::kWheelClick);
}

Sequence Script_14::pauseWheel() {
  co_await wait(1);
  ++count;
  if (count == 1) {
    tweenStop("btnWheel1");
    enable("btnWheel2");
    show("ind2");
  } else if (count == 2) {
    tweenStop("btnWheel2");
    // The layer grows for 4 s and the wait matches it, so the water does not come in before the
    // bowl is full.
    tweenScale("floorLayer", {.y = 1, .time = 4, .ease = EaseCurve::linear});
    co_await wait(4);
    tweenMove("water", {.x = 1.677, .time = 1.5, .ease = EaseCurve::linear});
    co_await wait(1.5);
    attach<ScaleBtnEffect>("water");
    enable("water");
  } else if (count == 3) {
    tweenStop("btnWheel3");
    tweenMove("mixer", {.y = -2.08, .time = 1, .ease = EaseCurve::linear, .local = true});
    co_await wait(1);
    // Runs beside this routine for the 4 s of blending. One run takes 0.4 s, so the chain makes
    // about ten.
    startSequence(&Script_14::flipMixer);
    playSound("blenderSound");
    co_await wait(4);
    // Needed because flipMixer restarts itself and has no end of its own.
    stopSequence(&Script_14::flipMixer);
    stopSound("blenderSound");
    tweenMove("mixer", {.y = -1.15, .time = 0.5, .ease = EaseCurve::linear, .local = true});
    co_await wait(0.5);
    enable("btnWheel4");
    show("ind4");
  } else if (count == 4) {
    tweenStop("btnWheel4");
    tweenScale("floorLayer", {.y = 0, .time = 3, .ease = EaseCurve::linear});
    // The flour gives way to the dough in the same place: the scene ends with dough in the bowl.
    tweenScale("doughLayer", {.y = 1, .time = 3, .ease = EaseCurve::linear});
    // Shorter than the 3 s change of layers, so the celebration begins while the dough is still
    // rising into view.
    co_await wait(1);
    finalCelebrations2();
  }
}

void Script_14::btnWater() {
  disable("water");
  // Ends the pulse of the attention effect; the jug pours at its own size.
  tweenStop("water");
  // Comes after the tween is stopped; a pulse still running would overwrite this scale.
  setLocalScale("water", {1, 1, 0});
  startSequence(&Script_14::dropWater);
  stage().playEffect(bakery::kLiftVessel);
}

Sequence Script_14::dropWater() {
  tweenRotate("water", {.z = 27.87, .time = 0.5, .ease = EaseCurve::linear});
  co_await wait(0.5);
  playSound("pourSound");
  playParticles("waterParticles");
  co_await wait(3);
  stopParticles("waterParticles");
  stopSound("pourSound");
  // Stood up again before it slides home, so it leaves upright.
  tweenRotate("water", {.z = 0, .time = 0.5, .ease = EaseCurve::linear});
  co_await wait(0.5);
  tweenMove("water", {.x = 6, .time = 1, .ease = EaseCurve::linear});
  co_await wait(1);
  // Oil enters once the water has left, and from the other side, which is why the two tilt in
  // opposite directions to pour.
  tweenMove("oil", {.x = -2.25, .time = 1.5, .ease = EaseCurve::linear});
  // Half a second less than the slide, so the oil can be tapped while still moving.
  co_await wait(1);
  attach<ScaleBtnEffect>("oil");
  enable("oil");
}

void Script_14::btnOil() {
  disable("oil");
  // Also stops the slide in when the bottle is tapped before it has arrived: it pours from there.
  tweenStop("oil");
  setLocalScale("oil", {1, 1, 0});
  startSequence(&Script_14::dropOil);
  stage().playEffect(bakery::kLiftVessel);
}

Sequence Script_14::dropOil() {
  tweenRotate("oil", {.z = -37.87, .time = 0.5, .ease = EaseCurve::linear});
  co_await wait(0.5);
  playSound("pourSound");
  playParticles("oilParticles");
  co_await wait(3);
  stopSound("pourSound");
  stopParticles("oilParticles");
  tweenRotate("oil", {.z = 0, .time = 0.5, .ease = EaseCurve::linear});
  // Longer than the 0.5 s turn: the bottle stands upright for 0.7 s before it leaves.
  co_await wait(1.2);
  tweenMove("oil", {.x = -6, .time = 1.5, .ease = EaseCurve::linear});
  // Wheel 3 opens while the bottle is still in the last half second of its way out.
  co_await wait(1);
  enable("btnWheel3");
  show("ind3");
}

// Shakes the mixer by mirroring it every 0.2 s; each run starts the next, until pauseWheel stops the chain.
Sequence Script_14::flipMixer() {
  co_await wait(0.2);
  setLocalScale("mixer", {-0.9, 1, 0});
  co_await wait(0.2);
  setLocalScale("mixer", {0.9, 1, 0});
  startSequence(&Script_14::flipMixer);
}

}  // namespace loaf
