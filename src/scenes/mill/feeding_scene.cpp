/*
 * Runs the machine and feeds it three stacks, one drop at a time. The button starts the shaking
 * and brings the first stack; its arrival calls applyDrag, which lets the child pick it up. A drop
 * reaches dropStack through the carry settings, and count chooses the sequence that slides that
 * stack in and brings the next. The third sequence shuts the machine down and celebrates.
 */
#include "scenes/mill/feeding_scene.hpp"

#include "frame/attention_effects.hpp"
#include "platform/services/ad_service.hpp"

namespace loaf {

Script_12::Script_12() : StageController(Wheels::all) {
  step("btnMachine", &Script_12::btnMachine);
  step("applyDrag", &Script_12::applyDrag);
  step("dropStack", &Script_12::dropStack);
  routine("dropStack1", &Script_12::dropStack1);
  routine("dropStack2", &Script_12::dropStack2);
  routine("dropStack3", &Script_12::dropStack3);
}

void Script_12::start() {
  hideNextButton();
  count = 0;
  hide("ind2");
}

void Script_12::btnMachine() {
  // Switched off first, so a second tap can't start the shake and the conveyor move again.
  setButtonEnabled("btnMachine", false);
  hide("ind1");
  playSound("machineSound");
  // Loops without end; dropStack3 stops it by the name "machine".
  tweenShakeScale("machine",
                  {.x = 0.01, .y = 0.01, .time = 0.1, .ease = EaseCurve::linear, .loop = LoopMode::loop});
  tweenMove("stack1", {.x = -3.53,
                       .time = 1,
                       .ease = EaseCurve::linear,
                       .oncomplete = &Script_12::applyDrag,
                       .oncompletetarget = self()});
  rotatewheels();
}

// Runs when stack1 reaches its stop, so the stack can't be grabbed while it is still moving.
void Script_12::applyDrag() {
  pauseWheels();
  attach<Drag>("stack1");
  attach<ScaleBtnEffect>("stack1");
}

void Script_12::dropStack() {
  // Counted before the choice, so the first drop gives 1. A fourth or later drop would match no
  // branch and do nothing.
  count += 1;
  if (count == 1) {
    startSequence(&Script_12::dropStack1);
  } else if (count == 2) {
    startSequence(&Script_12::dropStack2);
  } else if (count == 3) {
    startSequence(&Script_12::dropStack3);
  }
}

// Each stack slides to the same place low in the hopper, in the coordinates of the parent it has in the
// scene file.
Sequence Script_12::dropStack1() {
  co_await wait(0);
  tweenMove("stack1", {.x = -0.4, .y = -0.22, .time = 0.5, .ease = EaseCurve::linear, .local = true});
  // Matches the slide's 0.5 seconds, so the belt moves again only once the stack is in.
  co_await wait(0.5);
  resumeWheels();
  tweenMove("stack2", {.x = -3.53, .time = 1, .ease = EaseCurve::linear});
  co_await wait(1);
  pauseWheels();
  // Keeps spurting through the second stack, until dropStack3 stops it.
  playParticles("grainParticles");
  attach<Drag>("stack2");
  attach<ScaleBtnEffect>("stack2");
}

Sequence Script_12::dropStack2() {
  co_await wait(0);
  tweenMove("stack2", {.x = -0.4, .y = -0.22, .time = 0.5, .ease = EaseCurve::linear, .local = true});
  co_await wait(0.5);
  resumeWheels();
  tweenMove("stack3", {.x = -3.53, .time = 1, .ease = EaseCurve::linear});
  co_await wait(1);
  pauseWheels();
  attach<Drag>("stack3");
  attach<ScaleBtnEffect>("stack3");
}

Sequence Script_12::dropStack3() {
  co_await wait(0);
  tweenMove("stack3", {.x = -0.4, .y = -0.22, .time = 0.5, .ease = EaseCurve::linear, .local = true});
  tweenScale("grainLayer", {.x = 1, .y = 1, .time = 3, .ease = EaseCurve::linear});
  // Waits for the longer of the two tweens, the 3 second fill; the slide is over after 0.5.
  co_await wait(3);
  stopParticles("grainParticles");
  tweenStop("machine");
  stopSound("machineSound");
  finalCelebrations2();
}

void Script_12::next() {
  stage().ads().hideBanner();
  StageController::next();
}

}  // namespace loaf
