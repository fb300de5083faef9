#include "scenes/mill/harvest_scene.hpp"

#include "frame/attention_effects.hpp"
#include "platform/services/ad_service.hpp"

namespace loaf {

Script_9::Script_9() {
  routine("showTruck", &Script_9::showTruck);
  step("placeStack", &Script_9::placeStack);
  routine("placeStack1", &Script_9::placeStack1);
  routine("placeStack2", &Script_9::placeStack2);
  routine("placeStack3", &Script_9::placeStack3);
}

void Script_9::start() {
  stage().ads().showVideoAd();
  hideNextButton();
  count = 0;
  hide("ind1");
  startSequence(&Script_9::showTruck);
}

Sequence Script_9::showTruck() {
  // The engine, for the four seconds of the drive in, down to its stop.
  stage().playEffect("truck_arrive.ogg");
  tweenMove("truck", {.x = 5.33, .time = 4, .ease = EaseCurve::linear});
  spinTyres(1500, 100);
  co_await wait(4);
  stopTyres();
  attach<Drag>("stack1");
  attach<ScaleBtnEffect>("stack1");
}

void Script_9::placeStack() {
  count += 1;
  if (count == 1) {
    setSortingOrder("stack1", 3);
    startSequence(&Script_9::placeStack1);
  } else if (count == 2) {
    setSortingOrder("stack2", 4);
    startSequence(&Script_9::placeStack2);
  } else if (count == 3) {
    setSortingOrder("stack3", 5);
    startSequence(&Script_9::placeStack3);
  }
}

// The first moves are in the stacks' yard coordinates, which put x 3.53, 2.05 and 0.56 on the truck bed
// front to back; then each stack is handed to the truck to ride with it.
Sequence Script_9::placeStack1() {
  tweenMove("stack1", {.x = 3.53, .y = 0.015, .time = 0.5, .ease = EaseCurve::linear, .local = true});
  co_await wait(0.6);
  setParent("stack1", "truck");
  attach<Drag>("stack2");
  attach<ScaleBtnEffect>("stack2");
}

Sequence Script_9::placeStack2() {
  tweenMove("stack2", {.x = 2.05, .y = 0.015, .time = 0.5, .ease = EaseCurve::linear, .local = true});
  co_await wait(0.6);
  setParent("stack2", "truck");
  attach<Drag>("stack3");
  attach<ScaleBtnEffect>("stack3");
}

Sequence Script_9::placeStack3() {
  tweenMove("stack3", {.x = 0.56, .y = 0.015, .time = 0.5, .ease = EaseCurve::linear, .local = true});
  co_await wait(0.6);
  setParent("stack3", "truck");
  co_await wait(0.2);
  finalCelebrations2();
  stage().playEffect("truck_leave.ogg");
  tweenMove("truck", {.x = 10.83, .time = 2, .ease = EaseCurve::linear});
  spinTyres(-1500, 200);
}

void Script_9::spinTyres(double z, double speed) {
  for (const char* tyre : {"tyre1", "tyre2", "tyre3"}) {
    tweenRotate(tyre, {.z = z, .speed = speed, .ease = EaseCurve::linear, .loop = LoopMode::loop});
  }
}

void Script_9::stopTyres() {
  for (const char* tyre : {"tyre1", "tyre2", "tyre3"}) tweenStop(tyre);
}

}  // namespace loaf
