/*
 * Both wheel buttons share one timed routine, which raises count a second after the tap and picks
 * its work from the new value: 1 for the first wheel, 2 to 4 for the second. A tap disables its
 * own button, and the routine enables the next one when its work is done, so runs do not overlap
 * and count stays in step with the taps.
 */
#include "scenes/bakery/dough_conveyor.hpp"

#include <string>

#include "platform/services/ad_service.hpp"
#include "scenes/bakery/sounds.hpp"

namespace loaf {

Script_15::Script_15() : StageController(Wheels::all) {
  step("btnWheel1", &Script_15::btnWheel1);
  step("btnWheel2", &Script_15::btnWheel2);
  routine("pauseWheel", &Script_15::pauseWheel);
  routine("landDough", &Script_15::landDough);
}

void Script_15::start() {
  stage().ads().showBanner();
  hideNextButton();
  disable("btnWheel2");
  hide("ind2");
}

void Script_15::btnWheel1() {
  disable("btnWheel1");
  hide("ind1");
  tweenRotate("btnWheel1", {.z = -1500, .speed = 200, .ease = EaseCurve::linear});
  startSequence(&Script_15::pauseWheel);
  stage().playEffect(bakery::kWheelClick);
}

void Script_15::btnWheel2() {
  disable("btnWheel2");
  hide("ind2");
  tweenRotate("btnWheel2", {.z = -1500, .speed = 200, .ease = EaseCurve::linear});
  startSequence(&Script_15::pauseWheel);
  stage().playEffect(bakery::kWheelClick);
}

Sequence Script_15::pauseWheel() {
  co_await wait(1);
  ++count;
  if (count == 1) {
    tweenStop("btnWheel1");
    enable("btnWheel2");
    show("ind2");
  } else if (count >= 2 && count <= 4) {
    // Presses 2, 3 and 4 carry dough1, dough2 and dough3.
    const int press = count;
    const std::string piece = "dough" + std::to_string(press - 1);
    tweenStop("btnWheel2");
    co_await wait(0.5);
    tweenMove(piece, {.y = -1.95, .time = 0.7, .ease = EaseCurve::linear});
    // Runs beside this routine: its 0.7 s wait equals the fall, so the sound comes 0.2 s before
    // the piece is carried off.
    startSequence(&Script_15::landDough);
    co_await wait(0.9);
    tweenMove(piece, {.x = 5.5, .time = 1, .ease = EaseCurve::linear});
    if (press == 2) {
      // The first piece sets the wheels going; the pause at the end of each run is what the later
      // pieces resume from.
      rotatewheels();
    } else {
      resumeWheels();
    }
    // Equal to the slide, so wheels and dough stop together.
    co_await wait(1);
    pauseWheels();
    if (press < 4) {
      enable("btnWheel2");
      show("ind2");
    } else {
      finalCelebrations2();
    }
  }
}

// Heard as the piece that has just been let fall meets the belt.
Sequence Script_15::landDough() {
  co_await wait(0.7);
  stage().playEffect(bakery::kDoughLands);
}

void Script_15::next() {
  // The banner shown in start is taken down before the base class moves on.
  stage().ads().hideBanner();
  StageController::next();
}

}  // namespace loaf
