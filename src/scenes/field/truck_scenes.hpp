// Scenes 2, 3 and 4: each tap on the truck button drives the next truck across the field, engine
// running and tyres spinning; the hint hand shows whenever the button can be tapped. After the last
// truck the celebration plays and the next button shows.
#pragma once

#include <string>
#include <vector>

#include "frame/stage_controller.hpp"

namespace loaf {

// What the three truck scenes share; each scene gives its trucks and where they drive to.
class TruckScene : public StageController {
 public:
  struct Truck {
    std::string name;
    // Where the truck stops, along x in its parent's coordinates.
    double x;
  };

  explicit TruckScene(std::vector<Truck> trucks);
  void start() override;

  Sequence main();
  void truck_button();
  Sequence truck_button_action();
  Sequence hand_action();

  // Taps on the truck button so far; the run that raises it to k drives truck k.
  int counter = 0;

 private:
  std::vector<Truck> trucks_;
};

class script_3 : public TruckScene {
 public:
  static inline const Needs needs{.names = {"truck_button", "hand", "truckSound", "truck_1", "truck_2",
                                            "truck_3", "truck_4", "back_tyre1", "front_tyre1", "back_tyre2",
                                            "front_tyre2", "back_tyre3", "front_tyre3", "back_tyre4",
                                            "front_tyre4"}};
  script_3();
  void start() override;
};

class script_4 : public TruckScene {
 public:
  static inline const Needs needs{.names = {"truck_button", "hand", "truckSound", "truck_1", "truck_2",
                                            "truck_3", "back_tyre1", "front_tyre1", "back_tyre2",
                                            "front_tyre2", "back_tyre3", "front_tyre3"}};
  script_4();
};

class script_5 : public TruckScene {
 public:
  static inline const Needs needs{.names = {"truck_button", "hand", "truckSound", "truck1", "truck2",
                                            "truck3", "back_tyre1", "front_tyre1", "back_tyre2",
                                            "front_tyre2", "back_tyre3", "front_tyre3"}};
  script_5();
};

}  // namespace loaf
