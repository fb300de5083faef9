/*
 * Drives four stations through one routine, with the differences held in Station constants. The
 * carrier's entry slide ends in showInd, which opens the button; a tap closes it and starts
 * pauseWheel, which works one item, moves the carrier and opens the button again or, after the
 * third item, celebrates. Because the button stays closed during a run, count always names the
 * item being worked. The packing station adds its dialog through the beforeHeadDown hook.
 */
#include "scenes/bakery/machine_stations.hpp"

#include "platform/services/pref_store.hpp"
#include "scenes/bakery/sounds.hpp"

namespace loaf {
namespace {

// Read with pauseWheel: the head goes down to y 1.89 and back up to 3.8, then the carrier moves to
// x 2.98 after item 1, 6.04 after item 2 and 11.83 after item 3.
const Station kStamping{.carrier = "Dough",
                        .entryX = 0,
                        .head = "lifter",
                        .headDown = 1.89,
                        .headUp = 3.8,
                        .items = {"dough1", "dough2", "dough3"},
                        .frame = "Layer-141",
                        .stampingSound = true,
                        .waitAfterFrame = 0.5,
                        .carrierX = {2.98, 6.04, 11.83},
                        .moveTime = {1, 1, 1},
                        .startSound = bakery::kMachineStarts};

// With stampingSound off, pauseWheel does not ask for that sound, which Script_17 does not list in
// its needs.
const Station kBaking{.carrier = "Dough",
                      .entryX = -0.08,
                      .head = "machine",
                      .headDown = -0.22,
                      .headUp = 1.14,
                      .items = {"dough1", "dough2", "dough3"},
                      .frame = "bread",
                      .stampingSound = false,
                      .waitAfterFrame = 1.5,
                      .carrierX = {2.67, 5.41, 11.83},
                      .moveTime = {1, 1, 1},
                      .startSound = bakery::kOvenLights};

const Station kSlicing{.carrier = "Dough",
                       .entryX = -3.39,
                       .head = "machine",
                       .headDown = 0.81,
                       .headUp = 1.94,
                       .items = {"dough1", "dough2", "dough3"},
                       .frame = "breadslice",
                       .stampingSound = true,
                       .waitAfterFrame = 1.5,
                       .carrierX = {0.03, 3.67, 10},
                       .moveTime = {1, 1, 1},
                       .startSound = bakery::kMachineStarts};

// The last move takes 1.5 s; pauseWheel waits by the same array, so the wheels keep turning until
// the carrier has arrived.
const Station kPacking{.carrier = "Bread",
                       .entryX = 0,
                       .head = "machine",
                       .headDown = -0.23,
                       .headUp = 2,
                       .items = {"bread1", "bread2", "bread3"},
                       .frame = "breadpack",
                       .stampingSound = true,
                       .waitAfterFrame = 1.5,
                       .carrierX = {3.57, 7.07, 13.5},
                       .moveTime = {1, 1, 1.5},
                       .startSound = bakery::kMachineStarts};

}  // namespace

// Just a reference to the station is kept, so the object must outlive the controller. The
// constants above do, as they last for the whole program.
MachineStation::MachineStation(const Station& station) : StageController(Wheels::all), station_(station) {
  step("showInd", &MachineStation::showInd);
  step("btnMachine", &MachineStation::btnMachine);
  routine("pauseWheel", &MachineStation::pauseWheel);
}

void MachineStation::start() {
  hideNextButton();
  count = 0;
  // Closed until the carrier has arrived, so a tap cannot start a run while the entry slide still
  // moves it.
  disable("btnMachine");
  hide("ind1");
  rotatewheels();
  tweenMove(station_.carrier, {.x = station_.entryX,
                               .time = 2,
                               .ease = EaseCurve::linear,
                               .oncomplete = &MachineStation::showInd,
                               .oncompletetarget = self()});
}

void MachineStation::showInd() {
  enable("btnMachine");
  show("ind1");
  pauseWheels();
}

void MachineStation::btnMachine() {
  disable("btnMachine");
  hide("ind1");
  tweenRotate("btnMachine", {.z = -1500, .speed = 200, .ease = EaseCurve::linear});
  startSequence(&MachineStation::pauseWheel);
  stage().playEffect(station_.startSound);
}

Sequence MachineStation::pauseWheel() {
  const Station& s = station_;
  co_await wait(1);
  ++count;
  // Keeps k within 0 to 2, the valid indexes of the three-element arrays.
  if (count < 1 || count > 3) co_return;
  const int item = count;
  const auto k = static_cast<std::size_t>(item - 1);
  tweenStop("btnMachine");
  // An ordinary call, not awaited: whatever the hook opens, the head starts down straight after
  // it.
  beforeHeadDown(item);
  tweenMove(s.head, {.y = s.headDown, .time = 1, .ease = EaseCurve::linear});
  co_await wait(1);
  // The head has just reached its low point, so the picture changes under it.
  setSpriteByName(s.items[k], s.frame);
  if (s.stampingSound) playSound("stampingSound");
  co_await wait(s.waitAfterFrame);
  tweenMove(s.head, {.y = s.headUp, .time = 1, .ease = EaseCurve::linear});
  // The carrier starts on while the head is still rising.
  co_await wait(0.5);
  resumeWheels();
  tweenMove(s.carrier, {.x = s.carrierX[k], .time = s.moveTime[k], .ease = EaseCurve::linear});
  // Must start together with the carrier's move, since the two movements are meant to cancel out.
  keepFinishedInView(k);
  co_await wait(s.moveTime[k]);
  pauseWheels();
  if (item < 3) {
    enable("btnMachine");
    show("ind1");
  } else {
    finalCelebrations2();
  }
}

// The carrier's stops would take the finished items off the screen's right edge. Each finished item rides
// instead to its own place at the end of the belt ("rest1" for the first) over the carrier's move, and
// from then on moves against the carrier, so it waits there in view.
void MachineStation::keepFinishedInView(std::size_t worked) {
  const Station& s = station_;
  // Covers the item just worked and all before it. With stamping and worked = 1, dough1 and dough2
  // head for restX - 6.04 inside the carrier; when the carrier stands at 6.04, the sum is restX.
  // An item already at rest stays put on the way, because both moves are linear and take the same
  // time. A different time or ease on either side would make it drift.
  for (std::size_t done = 0; done <= worked; ++done) {
    const double restX = getPosition(kRests[done]).x;
    tweenMove(s.items[done], {.x = restX - s.carrierX[worked],
                              .time = s.moveTime[worked],
                              .ease = EaseCurve::linear,
                              .local = true});
  }
}

Script_16::Script_16() : MachineStation(kStamping) {}

Script_17::Script_17() : MachineStation(kBaking) {}

Script_18::Script_18() : MachineStation(kSlicing) {}

Script_19::Script_19(const BehaviourSettings& s)
    : MachineStation(kPacking), ratingMenu(s.object("ratingMenu")) {}

// The rating offer: on the second run, while the player has not chosen to rate. The run goes on at once
// underneath the dialog.
void Script_19::beforeHeadDown(int item) {
  if (item != 2) return;
  PrefStore& prefs = stage().prefs();
  // A missing key is stored as 0 first, so a player with no saved answer counts as not having
  // rated.
  if (!prefs.hasKey("IsRated")) prefs.setInt("IsRated", 0);
  if (prefs.getInt("IsRated") == 0) setActive(ratingMenu, true);
}

}  // namespace loaf
