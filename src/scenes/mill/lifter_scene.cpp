/*
 * Brings three stacks by lifter and sends them off on the conveyor. showLifter drives in and makes
 * stack1 draggable; a drop then reaches placeStack, whose count picks the sequence for that stack.
 * The first two go through rideAndFetch, which also returns with the next stack, while the third
 * ends in the celebration. Dragging is attached only once the lifter has stopped.
 */
#include "scenes/mill/lifter_scene.hpp"

#include "frame/attention_effects.hpp"

namespace loaf {

Script_11::Script_11() : StageController(Wheels::all) {
  routine("showLifter", &Script_11::showLifter);
  step("placeStack", &Script_11::placeStack);
  routine("placeStack1", &Script_11::placeStack1);
  routine("placeStack2", &Script_11::placeStack2);
  routine("placeStack3", &Script_11::placeStack3);
}

void Script_11::start() {
  hideNextButton();
  count = 0;
  hide("ind1");
  // Scaled to nothing rather than removed, so that only stack1 is seen on the first drive;
  // rideAndFetch brings each one back to full size when its turn comes.
  setLocalScale("stack2", {0, 0, 0});
  setLocalScale("stack3", {0, 0, 0});
  startSequence(&Script_11::showLifter);
}

Sequence Script_11::showLifter() {
  // The motor, for each drive, in its frame.
  stage().playEffect("lifter_come.ogg");
  tweenMove("lifter", {.x = -3.558932, .time = 3, .ease = EaseCurve::linear});
  tyresBack();
  co_await wait(3);
  tweenStop("tyre1");
  tweenStop("tyre2");
  attach<Drag>("stack1");
  attach<ScaleBtnEffect>("stack1");
}

void Script_11::placeStack() {
  count += 1;
  if (count == 1) {
    // Replaces the order the stack had while it was carried. The values rise 3, 4, 5 with the
    // drops.
    setSortingOrder("stack1", 3);
    startSequence(&Script_11::placeStack1);
  } else if (count == 2) {
    setSortingOrder("stack2", 4);
    startSequence(&Script_11::placeStack2);
  } else if (count == 3) {
    setSortingOrder("stack3", 5);
    startSequence(&Script_11::placeStack3);
  }
}

Sequence Script_11::placeStack1() {
  // The first ride must set the wheels turning; the later ones find them paused by pauseWheels and
  // resume them.
  return rideAndFetch("stack1", "stack2", &StageController::rotatewheels);
}

Sequence Script_11::placeStack2() {
  return rideAndFetch("stack2", "stack3", &StageController::resumeWheels);
}

// The settling move is in the lifter's coordinates, where the stack stood; the ride in scene_11's.
Sequence Script_11::rideAndFetch(std::string k, std::string n, void (StageController::*wheelsOn)()) {
  tweenMove(k, {.x = 1.42, .y = -1.03, .time = 0.4, .ease = EaseCurve::linear, .local = true});
  co_await wait(1);
  // Must come before the lifter leaves, or the stack would be carried away with it.
  setParent(k, "scene_11");
  co_await wait(0.1);
  (this->*wheelsOn)();
  tweenMove(k, {.x = 6.68,
                .time = 1,
                .ease = EaseCurve::linear,
                .local = true,
                .oncomplete = &Script_11::pauseWheels,
                .oncompletetarget = self()});
  // Half of the stack's 1 second ride, so the lifter sets off while the belt is still running.
  co_await wait(0.5);
  stage().playEffect("lifter_go.ogg");
  tweenMove("lifter", {.x = -8.29, .time = 2, .ease = EaseCurve::linear});
  tyresForward();
  co_await wait(2);
  // Shown at the far end of the drive, before the lifter turns back, so it arrives already loaded.
  setLocalScale(n, {1, 1, 0});
  stage().playEffect("lifter_come.ogg");
  tweenMove("lifter", {.x = -3.558932, .time = 3, .ease = EaseCurve::linear});
  tyresBack();
  co_await wait(3);
  tweenStop("tyre1");
  tweenStop("tyre2");
  attach<Drag>(n);
  attach<ScaleBtnEffect>(n);
}

// Same ride as in rideAndFetch, but with nothing left to fetch it ends when the lifter has driven
// away.
Sequence Script_11::placeStack3() {
  tweenMove("stack3", {.x = 1.42, .y = -1.03, .time = 0.4, .ease = EaseCurve::linear, .local = true});
  co_await wait(1);
  setParent("stack3", "scene_11");
  co_await wait(0.1);
  resumeWheels();
  tweenMove("stack3", {.x = 6.68,
                       .time = 1,
                       .ease = EaseCurve::linear,
                       .local = true,
                       .oncomplete = &Script_11::pauseWheels,
                       .oncompletetarget = self()});
  co_await wait(0.5);
  stage().playEffect("lifter_go.ogg");
  tweenMove("lifter", {.x = -8.29, .time = 2, .ease = EaseCurve::linear});
  tyresForward();
  co_await wait(2);
  finalCelebrations2();
}

void Script_11::tyresForward() {
  tweenRotate("tyre1", {.z = 1500, .speed = 200, .ease = EaseCurve::linear, .loop = LoopMode::loop});
  tweenRotate("tyre2", {.z = 1500, .speed = 200, .ease = EaseCurve::linear, .loop = LoopMode::loop});
}

// Slower than tyresForward, 150 against 200, as the drive in takes 3 seconds and the drive out 2.
void Script_11::tyresBack() {
  tweenRotate("tyre1", {.z = -1500, .speed = 150, .ease = EaseCurve::linear, .loop = LoopMode::loop});
  tweenRotate("tyre2", {.z = -1500, .speed = 150, .ease = EaseCurve::linear, .loop = LoopMode::loop});
}

}  // namespace loaf
