/*
 * Works through a list of trucks, one for each tap. After a short delay main opens the button; a
 * tap closes it and starts truck_button_action, which drives the truck numbered by counter. When
 * that truck has stopped, hand_action opens the button for the next, or the stage celebrates if it
 * was the last. The length of the list sets the number of rounds.
 */
#include "scenes/field/truck_scenes.hpp"

#include <utility>

namespace loaf {

TruckScene::TruckScene(std::vector<Truck> trucks) : trucks_(std::move(trucks)) {
  routine("main", &TruckScene::main);
  step("truck_button", &TruckScene::truck_button);
  routine("truck_button_action", &TruckScene::truck_button_action);
  routine("hand_action", &TruckScene::hand_action);
}

void TruckScene::start() {
  hideNextButton();
  hide("hand");
  disable("truck_button");
  startSequence(&TruckScene::main);
}

Sequence TruckScene::main() {
  co_await wait(0.2);
  show("hand");
  enable("truck_button");
}

void TruckScene::truck_button() {
  disable("truck_button");
  startSequence(&TruckScene::truck_button_action);
}

Sequence TruckScene::truck_button_action() {
  counter += 1;
  const int k = counter;
  const int last = static_cast<int>(trucks_.size());
  // Truck k sits at index k - 1, so with four trucks a count of 5 leaves here before the list is
  // read.
  if (k < 1 || k > last) co_return;
  const Truck& truck = trucks_[static_cast<std::size_t>(k - 1)];
  playSound("truckSound");
  hide("hand");
  // Odd trucks drive to the right, so their tyres turn clockwise; even ones drive to the left.
  const double turn = k % 2 == 1 ? -1500 : 1500;
  // Tyres are found by number, so "back_tyre3" must belong to the third truck in the list.
  tweenRotate("back_tyre" + std::to_string(k),
              {.z = turn, .time = 4.5, .ease = EaseCurve::linear, .loop = LoopMode::loop});
  tweenRotate("front_tyre" + std::to_string(k),
              {.z = turn, .time = 4.5, .ease = EaseCurve::linear, .loop = LoopMode::loop});
  tweenMove(truck.name, {.x = truck.x, .time = 4.5, .ease = EaseCurve::linear, .local = true});
  co_await wait(4.5);
  stopSound("truckSound");
  if (k < last) {
    startSequence(&TruckScene::hand_action);
  } else {
    finalCelebrations2();
  }
}

Sequence TruckScene::hand_action() {
  co_await wait(0.7);
  show("hand");
  enable("truck_button");
}

// The stops alternate in sign because the tyres take their direction from the truck's number, not
// from x.
script_3::script_3()
    : TruckScene({{"truck_1", 8.5}, {"truck_2", -8.55}, {"truck_3", 8.55}, {"truck_4", -8.55}}) {}

// The first stage of a play-through starts the count of visits to the loading scene afresh.
void script_3::start() {
  game().adCount = 0;
  TruckScene::start();
}

script_4::script_4() : TruckScene({{"truck_1", 8.68}, {"truck_2", -8.55}, {"truck_3", 7.78}}) {}

// Truck names have no underscore here; they must match the names in this class's needs.
script_5::script_5() : TruckScene({{"truck1", 7.87}, {"truck2", -8.16}, {"truck3", 7.87}}) {}

}  // namespace loaf
