/*
 * Waters a set of roots in three passes, each with its own water object and four emitters, and
 * grows the roots from the end of the first pass. The base class holds the timing; a derived scene
 * supplies the root names and scales, handles the tap, and starts the first spray and the sound in
 * startWatering. Growth runs as a separate sequence beside the later passes, and that sequence
 * ends the stage.
 */
#include "scenes/field/watering_scenes.hpp"

#include <utility>

namespace loaf {
namespace {

// Both ends are included: numbered("b_root", 1, 12) gives twelve names. If from is above to, the
// list is empty.
std::vector<std::string> numbered(const std::string& stem, int from, int to) {
  std::vector<std::string> names;
  for (int i = from; i <= to; ++i) names.push_back(stem + std::to_string(i));
  return names;
}

// "root", then "root1" to "root15".
std::vector<std::string> seedlingRoots() {
  std::vector<std::string> names = numbered("root", 1, 15);
  names.insert(names.begin(), "root");
  return names;
}

}  // namespace

WateringScene::WateringScene(Roots roots) : roots_(std::move(roots)) {
  routine("main", &WateringScene::main);
  step("water_button", &WateringScene::water_button);
  routine("water_button_action", &WateringScene::water_button_action);
  routine("root_scale", &WateringScene::root_scale);
}

void WateringScene::start() {
  hideNextButton();
  disable("water_button");
  hide("hand");
  hide("water_2");
  hide("water3");
  // Set before the button opens, so the roots are at their starting size when the growth tween
  // takes over.
  for (const std::string& root : roots_.names) setLocalScale(root, roots_.start);
  startSequence(&WateringScene::main);
}

Sequence WateringScene::main() {
  co_await wait(0.2);
  show("hand");
  enable("water_button");
}

// The emitters go in fours, one four with each pass: 1 to 4, 5 to 8, 9 to 12.
void WateringScene::sprayFrom(int first) {
  for (int i = first; i < first + 4; ++i) playParticles("waterParticles" + std::to_string(i));
}

void WateringScene::stopSprayFrom(int first) {
  for (int i = first; i < first + 4; ++i) stopParticles("waterParticles" + std::to_string(i));
}

Sequence WateringScene::water_button_action() {
  // Has to start emitters 1 to 4 and "waterSound", as this routine stops both later.
  startWatering();
  co_await wait(0.1);
  tweenMove("water", {.x = 1.7, .time = 2, .ease = EaseCurve::linear, .local = true});
  co_await wait(2);
  stopSprayFrom(1);
  // Not awaited, so watering goes on meanwhile. This point is 2.1 s into the routine; root_scale
  // adds 0.1 s and 4 s, so the celebration starts at about 6.2 s, just before the last spray stops
  // at 6.3 s.
  startSequence(&WateringScene::root_scale);
  // The passes swap objects instead of turning one round: the old one is hidden and the next
  // appears with its own emitters.
  hide("water");
  show("water_2");
  sprayFrom(5);
  co_await wait(0.2);
  tweenMove("water_2", {.x = -2.54, .time = 2, .ease = EaseCurve::linear, .local = true});
  co_await wait(2);
  stopSprayFrom(5);
  hide("water_2");
  show("water3");
  sprayFrom(9);
  co_await wait(0.2);
  tweenMove("water3", {.x = 1.7, .time = 2, .ease = EaseCurve::linear, .local = true});
  // The drops and the sound stop while the last pass still slides for a moment.
  co_await wait(1.8);
  stopSprayFrom(9);
  stopSound("waterSound");
}

Sequence WateringScene::root_scale() {
  co_await wait(0.1);
  for (const std::string& root : roots_.names) tweenScale(root, roots_.grow);
  // Matches the 4 s growth time that both scenes give; a longer grow time would need a longer wait
  // here.
  co_await wait(4);
  finalCelebrations2();
}

// The seedlings' roots start flat and grow to their full length.
script_6::script_6()
    : WateringScene({.names = seedlingRoots(),
                     .start = {1, 0, 0},
                     .grow = {.y = 1, .time = 4, .ease = EaseCurve::linear, .local = true}}) {}

// The hand is not hidden here but in startWatering, when the sequence runs.
void script_6::water_button() {
  disable("water_button");
  startSequence(&WateringScene::water_button_action);
}

void script_6::startWatering() {
  hide("hand");
  playSound("waterSound");
  sprayFrom(1);
}

// The young plants' roots start at 0.8 of their size and grow to full size.
script_7::script_7()
    : WateringScene({.names = numbered("b_root", 1, 12),
                     .start = {0.8f, 0.8f, 0},
                     .grow = {.x = 1, .y = 1, .time = 4, .ease = EaseCurve::linear, .local = true}}) {}

// Hides the hand itself, so this scene's startWatering leaves it out.
void script_7::water_button() {
  hide("hand");
  disable("water_button");
  startSequence(&WateringScene::water_button_action);
}

void script_7::startWatering() {
  sprayFrom(1);
  playSound("waterSound");
}

}  // namespace loaf
