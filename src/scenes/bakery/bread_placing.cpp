/*
 * Delivers three breads on a belt, one at a time. The entry slide of bread1 calls applyDrag when
 * it completes, which makes the bread draggable and stops the wheels. The carry settings name
 * placeBread as their step; it counts the placed breads and starts the routine with that number,
 * which settles the bread and brings in the next. The third routine ends the stage.
 */
#include "scenes/bakery/bread_placing.hpp"

#include "frame/attention_effects.hpp"

namespace loaf {

Script_20::Script_20() : StageController(Wheels::all) {
  step("applyDrag", &Script_20::applyDrag);
  step("placeBread", &Script_20::placeBread);
  routine("placebread1", &Script_20::placebread1);
  routine("placebread2", &Script_20::placebread2);
  routine("placebread3", &Script_20::placebread3);
}

void Script_20::start() {
  hideNextButton();
  count = 0;
  tweenMove("bread1", {.x = -0.81,
                       .time = 2,
                       .ease = EaseCurve::linear,
                       .oncomplete = &Script_20::applyDrag,
                       .oncompletetarget = self()});
  hide("ind1");
  rotatewheels();
}

void Script_20::applyDrag() {
  attach<Drag>("bread1");
  attach<ScaleBtnEffect>("bread1");
  pauseWheels();
}

// A count beyond 3 starts nothing.
void Script_20::placeBread() {
  ++count;
  if (count == 1) {
    startSequence(&Script_20::placebread1);
  } else if (count == 2) {
    startSequence(&Script_20::placebread2);
  } else if (count == 3) {
    startSequence(&Script_20::placebread3);
  }
}

Sequence Script_20::placebread1() {
  tweenMove("bread1", {.x = 0.908, .y = 0.02, .time = 0.5, .ease = EaseCurve::linear, .local = true});
  // As long as the settling move, so the bread is in place before the belt turns again.
  co_await wait(0.5);
  resumeWheels();
  tweenMove("bread2", {.x = -0.81, .time = 2, .ease = EaseCurve::linear, .local = true});
  co_await wait(2);
  pauseWheels();
  // Attached once the 2 s slide is over, so the drag and the slide never move the bread at the
  // same time.
  attach<Drag>("bread2");
  attach<ScaleBtnEffect>("bread2");
}

Sequence Script_20::placebread2() {
  tweenMove("bread2", {.x = 0.908, .y = 0.02, .time = 0.5, .ease = EaseCurve::linear, .local = true});
  co_await wait(0.5);
  resumeWheels();
  tweenMove("bread3", {.x = -0.81, .time = 2, .ease = EaseCurve::linear, .local = true});
  co_await wait(2);
  pauseWheels();
  attach<Drag>("bread3");
  attach<ScaleBtnEffect>("bread3");
}

Sequence Script_20::placebread3() {
  // Ends at y 0.23, where the first two breads use 0.02, so it does not land on the same spot.
  tweenMove("bread3", {.x = 0.908, .y = 0.23, .time = 0.5, .ease = EaseCurve::linear, .local = true});
  co_await wait(0.5);
  finalCelebrations2();
}

}  // namespace loaf
