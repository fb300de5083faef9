// Scenes 15 to 18, the machine stations on one pattern: a carrier with three items slides onto the station
// on the turning belt, and each of three taps on "btnMachine" lowers the machine's head onto the next item,
// changes its picture, lifts the head and moves the carrier on. The four differ only in their `Station`;
// the packing station also offers the rating dialog.
#pragma once

#include <array>

#include "frame/stage_controller.hpp"

namespace loaf {

struct Station {
  const char* carrier = "";
  double entryX = 0;  // reached over 2 s at the start
  const char* head = "";
  double headDown = 0;
  double headUp = 0;
  std::array<const char*, 3> items{};
  const char* frame = "";  // what the machine makes of each item
  bool stampingSound = false;
  double waitAfterFrame = 0;
  std::array<double, 3> carrierX{};  // after items 1, 2 and 3
  std::array<double, 3> moveTime{};  // of those moves, and the wait after each
  const char* startSound = "";       // heard the moment the button is pressed
};

class MachineStation : public StageController {
 public:
  explicit MachineStation(const Station& station);
  void start() override;

  void showInd();
  void btnMachine();
  Sequence pauseWheel();

  int count = 0;

 protected:
  // What a station does between stopping the button's spin and lowering the head on item `item`.
  virtual void beforeHeadDown(int item) { (void)item; }

  // Where the finished items wait at the end of the belt, in their order.
  static constexpr std::array<const char*, 3> kRests{"rest1", "rest2", "rest3"};

 private:
  void keepFinishedInView(std::size_t worked);

  const Station& station_;
};

// Scene 15: stamps the dough into shape.
class Script_16 : public MachineStation {
 public:
  static inline const Needs needs{.names = {"btnMachine", "ind1", "Dough", "lifter", "dough1", "dough2",
                                            "dough3", "stampingSound", "rest1", "rest2", "rest3"}};
  Script_16();
};

// Scene 16: bakes the dough into bread.
class Script_17 : public MachineStation {
 public:
  static inline const Needs needs{.names = {"btnMachine", "ind1", "Dough", "machine", "dough1", "dough2",
                                            "dough3", "rest1", "rest2", "rest3"}};
  Script_17();
};

// Scene 17: slices the bread; leads into the loading interstitial.
class Script_18 : public MachineStation {
 public:
  static inline const Needs needs{.names = {"btnMachine", "ind1", "Dough", "machine", "dough1", "dough2",
                                            "dough3", "stampingSound", "rest1", "rest2", "rest3"}};
  Script_18();
};

// Scene 18: packs the bread, and on the second run offers the rating dialog while the player has not rated.
class Script_19 : public MachineStation {
 public:
  static inline const Needs needs{.fields = {{"ratingMenu", Field::object}},
                                  .names = {"btnMachine", "ind1", "Bread", "machine", "bread1", "bread2",
                                            "bread3", "stampingSound", "rest1", "rest2", "rest3"}};
  explicit Script_19(const BehaviourSettings& s);

  SceneObject ratingMenu;

 protected:
  void beforeHeadDown(int item) override;
};

}  // namespace loaf
