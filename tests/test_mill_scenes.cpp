// The harvest and mill scenes (8 to 12) as a child plays them: the real scene files, real taps and
// drags, checked against the trace and the objects' state. Times are game seconds after the scene's
// start, a tap or a drop.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "interaction/drag.hpp"
#include "platform/backends/headless/autoplay.hpp"
#include "platform/engine/engine.hpp"
#include "scene_rig.hpp"

namespace loaf {
namespace {

// Trace times have three decimals, so a difference of two of them is good to two thousandths.
constexpr double kTick = 2e-3;
constexpr double kFrame = 1.0 / 60;
// Half the width of the screen at 4:3, where everything that matters stays, and at 16:9.
constexpr float kHalf43 = 6.667f;
constexpr float kHalf169 = 8.88f;

struct Mill : testing::SceneRig {
  using SceneRig::SceneRig;

  std::string parent(const std::string& name) {
    const Object* p = e().world().get(object(name).parent);
    return p ? p->name : "";
  }
  float turn(const std::string& name) { return object(name).localRot.z; }
  bool playing(const std::string& name) { return object(name).emitter->playing; }
  bool carries(const std::string& name) {
    for (const auto& b : object(name).behaviours) {
      if (dynamic_cast<const Drag*>(b.get()) && !b->removed()) return true;
    }
    return false;
  }

  // The time of the first line equal to `exact` from line `from` on; fails when there is none.
  double when(const std::string& exact, std::size_t from = 0) {
    const auto i = indexOf(exact, from);
    EXPECT_TRUE(i) << "no \"" << exact << "\"";
    return i ? timeOf(*i) : -100;
  }
  // Carries `name` onto "rect1"; returns when the drop was reported.
  double carry(const std::string& name, const std::string& step) {
    const std::size_t from = lines.size();
    run("drag " + name + " rect1 0.8");
    return when("step " + controller() + " " + step, from);
  }
  double tap(const std::string& name) {
    const std::size_t from = lines.size();
    run("tap " + name);
    return when("tap " + name, from);
  }
  // Carries `name` out into the open and lets go: it goes back and can be carried again.
  void carryAndLetGo(const std::string& name, int carriedOrder, int releaseOrder) {
    const Vec3 home = pos(name);
    const std::size_t from = lines.size();
    run("press " + num(home.x) + " " + num(home.y + 0.5f) + "\nmove -5 3\nwait 0.3");
    EXPECT_EQ(order(name), carriedOrder) << name;
    EXPECT_EQ(alpha(indicator()), 1) << name;
    run("release\nwait 0.05");
    EXPECT_TRUE(indexOf("sound.play drop", from)) << name;
    EXPECT_NEAR(pos(name).x, home.x, 1e-3) << name;
    EXPECT_NEAR(pos(name).y, home.y, 1e-3) << name;
    EXPECT_EQ(order(name), releaseOrder) << name;
    EXPECT_EQ(alpha(indicator()), 0) << name;
    EXPECT_TRUE(carries(name)) << name;
  }
  std::string controller() { return "scene_" + std::to_string(e().currentScene() + 1); }
  std::string indicator() { return e().currentScene() == 11 ? "ind2" : "ind1"; }
  static std::string num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }
  // Taps the next button once it shows and checks where it leads.
  void leaveTo(int next) {
    if (!enabled("nextButton")) {
      ASSERT_TRUE(waitFor("button nextButton on", 10));
    }
    const std::string tapped = "step " + controller() + " nextButton";
    run("tap nextButton\nwait 0.1");
    EXPECT_TRUE(has(tapped));
    EXPECT_TRUE(has("load " + std::to_string(next)));
  }
};

bool inside(const Rect& outer, const Rect& inner) {
  return inner.min.x >= outer.min.x && inner.max.x <= outer.max.x && inner.min.y >= outer.min.y &&
         inner.max.y <= outer.max.y;
}

// --- Scene 8: loading the harvest ---------------------------------------------------------------

TEST(HarvestLoading, TheTruckBacksInAndTakesTheThreeStacksOneAfterAnother) {
  Mill g(8);
  const double start = g.started();
  EXPECT_LT(*g.indexOf("ad showVideoAd"), *g.indexOf("button nextButton off")) << "the video ad comes first";
  EXPECT_EQ(g.alpha("ind1"), 0);
  EXPECT_EQ(g.alpha("nextButton"), 0);
  EXPECT_TRUE(g.has("tween move truck x=5.33 time=4 easetype=linear"));
  EXPECT_TRUE(g.has("tween rotate tyre1 z=1500 speed=100 easetype=linear looptype=loop"));
  ASSERT_TRUE(g.waitFor("attach stack1 Drag", 5));
  EXPECT_NEAR(g.when("attach stack1 Drag") - start, 4, kTick);
  EXPECT_NEAR(g.when("tween.stop tyre1") - start, 4, kTick);
  EXPECT_FALSE(g.carries("stack2"));

  struct Stack {
    const char* name;
    int placedOrder;
    float slotX;  // where on the truck, from its position
    const char* next;
  };
  const Stack stacks[] = {
      {"stack1", 3, -0.81f, "stack2"}, {"stack2", 4, -2.03f, "stack3"}, {"stack3", 5, -3.26f, ""}};
  double lastDrop = 0;
  for (const Stack& s : stacks) {
    SCOPED_TRACE(s.name);
    g.frames(2);
    const double drop = g.carry(s.name, "placeStack");
    EXPECT_EQ(g.order(s.name), s.placedOrder);
    EXPECT_FALSE(g.carries(s.name));
    g.until(drop + 0.65);
    // On the bed, in its place, riding with the truck.
    EXPECT_EQ(g.parent(s.name), "truck");
    EXPECT_NEAR(g.pos(s.name).x - g.pos("truck").x, s.slotX, 0.01);
    EXPECT_NEAR(g.pos(s.name).y, -1.86, 0.01) << "on the deck";
    EXPECT_LE(g.bounds(s.name).max.x, kHalf43);
    if (*s.next) {
      EXPECT_NEAR(g.when(std::string("attach ") + s.next + " Drag") - drop, 0.6, kTick);
      EXPECT_TRUE(g.carries(s.next));
    }
    lastDrop = drop;
  }
  EXPECT_EQ(g.count("step scene_9 placeStack"), 3);
  ASSERT_TRUE(g.waitFor("button nextButton on", 4));
  EXPECT_NEAR(g.when("tween move truck x=10.83 time=2 easetype=linear") - lastDrop, 0.8, kTick);
  EXPECT_NEAR(g.when("particles.play taskparticles") - lastDrop, 0.8, kTick);
  EXPECT_NEAR(g.when("button nextButton on") - lastDrop, 2.8, kTick);
  // Gone with its load: off a 4:3 screen, and on a 16:9 one behind the hedge at the right edge, tyres
  // still turning.
  const Rect truck = g.bounds("truck");
  const Rect hedge = g.bounds("edgeHedge");
  EXPECT_GT(truck.min.x, kHalf43);
  EXPECT_LE(hedge.min.x, truck.min.x);
  EXPECT_GE(hedge.max.x, kHalf169);
  EXPECT_LT(g.order("truck"), g.order("edgeHedge"));
  for (const char* s : {"stack1", "stack2", "stack3"}) {
    EXPECT_GT(g.bounds(s).min.x, kHalf43) << s;
    EXPECT_LE(g.bounds(s).max.y, hedge.max.y) << s;
    EXPECT_LT(g.order(s), g.order("edgeTree")) << s;
    EXPECT_LT(g.order(s), g.order("edgeHedge")) << s;
  }
  EXPECT_GT(g.bounds("edgeBush1").max.x, kHalf169);
  EXPECT_LT(g.bounds("edgeTree").min.x, g.bounds("stack3").min.x);
  const float before = g.turn("tyre1");
  g.frames(3);
  EXPECT_NE(g.turn("tyre1"), before);
  g.leaveTo(9);
}

TEST(HarvestLoading, AStackLetGoAwayFromTheTruckGoesBackAndCanBeCarriedAgain) {
  Mill g(8);
  ASSERT_TRUE(g.waitFor("attach stack1 Drag", 5));
  g.frames(2);
  g.carryAndLetGo("stack1", 10, 5);
  g.carry("stack1", "placeStack");
  ASSERT_TRUE(g.waitFor("attach stack2 Drag", 1));
  g.frames(2);
  g.carryAndLetGo("stack2", 10, 3);
  g.carry("stack2", "placeStack");
  ASSERT_TRUE(g.waitFor("attach stack3 Drag", 1));
  g.frames(2);
  g.carryAndLetGo("stack3", 10, 4);
  EXPECT_EQ(g.count("step scene_9 placeStack"), 2);
}

TEST(HarvestLoading, TheStacksWaitInViewAndTheBedIsABigPlaceToPutThem) {
  Mill g(8);
  g.at(4.1);
  const Rect place = g.bounds("rect1");
  EXPECT_GE(place.width(), 1.2f);
  EXPECT_GE(place.max.y - place.min.y, 1.2f);
  const Rect truck = g.bounds("truck");
  EXPECT_LT(place.min.x, truck.min.x + 0.5f) << "the place starts at the truck's tail";
  EXPECT_LT(place.max.x, kHalf43);
  for (const char* s : {"stack1", "stack2", "stack3"}) {
    const Rect r = g.bounds(s);
    EXPECT_GT(r.min.x, -kHalf43) << s;
    EXPECT_FALSE(place.containsStrict(g.pos(s).x, g.pos(s).y)) << s;
    EXPECT_GE(r.width(), 1.2f) << s;
  }
}

// --- Scene 9: the truck on its way -------------------------------------------------------------

TEST(TruckDeparture, TheTruckDrivesForSixSecondsAndStopsWhereTheNextButtonFollows) {
  Mill g(9);
  const double start = g.started();
  EXPECT_TRUE(g.has("sound.play truckSound")) << "the engine hums from the start";
  EXPECT_TRUE(g.has("tween move truck x=-3.81 time=6 easetype=linear"));
  g.at(3);
  EXPECT_GT(g.pos("truck").x, -3.81f);
  EXPECT_FALSE(g.has("sound.stop truckSound"));
  ASSERT_TRUE(g.waitFor("button nextButton on", 6));
  EXPECT_NEAR(g.when("step scene_10 stopSound") - start, 6, kTick);
  EXPECT_NEAR(g.when("sound.stop truckSound") - start, 6, kTick);
  EXPECT_NEAR(g.when("particles.play taskparticles") - start, 6, kTick);
  EXPECT_NEAR(g.when("button nextButton on") - start, 8, kTick);
  EXPECT_NEAR(g.pos("truck").x, -3.81, 1e-4);
  const Rect truck = g.bounds("truck");
  EXPECT_GT(truck.min.x, -kHalf43);
  EXPECT_LT(truck.max.x, kHalf43);
  g.leaveTo(10);
}

// --- Scene 10: the lifter ----------------------------------------------------------------------

TEST(Lifter, ThreeTimesTheLifterBringsAStackAndTheConveyorTakesItIntoTheMachine) {
  Mill g(10);
  const double start = g.started();
  EXPECT_EQ(g.scale("stack2"), Vec3(0, 0, 0));
  EXPECT_EQ(g.scale("stack3"), Vec3(0, 0, 0));
  ASSERT_TRUE(g.waitFor("attach stack1 Drag", 4));
  EXPECT_NEAR(g.when("attach stack1 Drag") - start, 3, kTick);
  EXPECT_NEAR(g.pos("lifter").x, -3.558932, 1e-4);

  const char* stacks[] = {"stack1", "stack2", "stack3"};
  for (int k = 0; k < 3; ++k) {
    const std::string s = stacks[k];
    SCOPED_TRACE(s);
    g.frames(2);
    const std::size_t from = g.lines.size();
    const double drop = g.carry(s, "placeStack");
    EXPECT_EQ(g.order(s), 3 + k);
    // It settles on the near end of the belt, then rides.
    g.until(drop + 1.05);
    EXPECT_EQ(g.parent(s), "scene_11");
    EXPECT_NEAR(g.bounds(s).min.y, g.bounds("belt").max.y, 0.02) << "standing on the belt";
    ASSERT_TRUE(g.waitFor("step scene_11 pauseWheels", 2));
    EXPECT_NEAR(g.when("sound.play dragingChain", from) - drop, 1.1, kTick);
    EXPECT_NEAR(g.when("step scene_11 pauseWheels", from) - drop, 2.1, kTick);
    EXPECT_TRUE(inside(g.bounds("machine"), g.bounds(s))) << "the ride ends inside the machine";
    EXPECT_NEAR(g.when("tween move lifter x=-8.29 time=2 easetype=linear", from) - drop, 1.6, kTick);
    if (k < 2) {
      const std::string n = stacks[k + 1];
      ASSERT_TRUE(g.waitFor("scale " + n + " 1 1 0", 3));
      EXPECT_NEAR(g.when("scale " + n + " 1 1 0", from) - drop, 3.6, kTick);
      EXPECT_LT(g.bounds("lifter").max.x, -kHalf169) << "out of sight when the next stack appears";
      ASSERT_TRUE(g.waitFor("attach " + n + " Drag", 4));
      EXPECT_NEAR(g.when("attach " + n + " Drag", from) - drop, 6.6, kTick);
      EXPECT_NEAR(g.when("tween.stop tyre1", from) - drop, 6.6, kTick);
    } else {
      ASSERT_TRUE(g.waitFor("button nextButton on", 6));
      EXPECT_NEAR(g.when("particles.play taskparticles", from) - drop, 3.6, kTick);
      EXPECT_NEAR(g.when("button nextButton on", from) - drop, 5.6, kTick);
      EXPECT_FALSE(g.indexOf("tween.stop tyre1", from)) << "the tyres turn on after the last stack";
    }
  }
  EXPECT_EQ(g.count("step scene_11 placeStack"), 3);
  g.leaveTo(11);
}

TEST(Lifter, AStackLetGoAwayFromTheBeltGoesBackOntoTheLifter) {
  Mill g(10);
  ASSERT_TRUE(g.waitFor("attach stack1 Drag", 4));
  g.frames(2);
  g.carryAndLetGo("stack1", 10, 2);
  EXPECT_EQ(g.parent("stack1"), "lifter");
  const Rect place = g.bounds("rect1");
  EXPECT_GE(place.width(), 1.2f);
  EXPECT_GE(place.max.y - place.min.y, 1.2f);
  EXPECT_GT(g.bounds("lifter").min.x, -kHalf43);
}

// --- Scene 11: feeding the machine -------------------------------------------------------------

TEST(MachineFeeding, TheMachineRunsWhileThreeStacksGoIntoItsHopperAndTheGrainFillsIt) {
  Mill g(11);
  g.started();
  EXPECT_EQ(g.alpha("ind1"), 1) << "the start button is marked";
  EXPECT_EQ(g.alpha("ind2"), 0);
  EXPECT_TRUE(g.enabled("btnMachine"));
  g.at(0.3);
  const double tap = g.tap("btnMachine");
  EXPECT_FALSE(g.enabled("btnMachine"));
  EXPECT_EQ(g.alpha("ind1"), 0);
  EXPECT_TRUE(g.has("sound.play machineSound"));
  EXPECT_TRUE(g.has("tween shake machine x=0.01 y=0.01 time=0.1 easetype=linear looptype=loop"));
  g.run("wait 0.2\ntap btnMachine");
  EXPECT_TRUE(g.has("tap btnMachine ignored"));
  EXPECT_EQ(g.count("sound.play machineSound"), 1);
  ASSERT_TRUE(g.waitFor("attach stack1 Drag", 2));
  EXPECT_NEAR(g.when("step scene_12 applyDrag") - tap, 1, kTick);
  EXPECT_NEAR(g.pos("stack1").x, -3.53, 1e-4);

  const char* stacks[] = {"stack1", "stack2", "stack3"};
  for (int k = 0; k < 3; ++k) {
    const std::string s = stacks[k];
    SCOPED_TRACE(s);
    g.frames(2);
    const std::size_t from = g.lines.size();
    const double drop = g.carry(s, "dropStack");
    EXPECT_EQ(g.order(s), 3);
    if (k < 2) {
      const std::string n = stacks[k + 1];
      ASSERT_TRUE(g.waitFor("attach " + n + " Drag", 3));
      EXPECT_NEAR(g.when("attach " + n + " Drag", from) - drop, kFrame + 1.5, kTick);
      EXPECT_NEAR(g.pos(n).x, -3.53, 1e-4);
      EXPECT_EQ(g.indexOf("particles.play grainParticles", from).has_value(), k == 0);
    } else {
      ASSERT_TRUE(g.waitFor("button nextButton on", 6));
      EXPECT_NEAR(g.when("particles.play taskparticles", from) - drop, kFrame + 3, kTick);
      EXPECT_NEAR(g.when("sound.stop machineSound", from) - drop, kFrame + 3, kTick);
      EXPECT_NEAR(g.when("tween.stop machine", from) - drop, kFrame + 3, kTick);
      EXPECT_NEAR(g.when("button nextButton on", from) - drop, kFrame + 5, kTick);
    }
    // Down in the hopper, behind the machine's front.
    EXPECT_LT(g.order(s), g.order("machine"));
    EXPECT_TRUE(inside(g.bounds("machine"), g.bounds(s)));
  }
  EXPECT_FALSE(g.playing("grainParticles"));
  EXPECT_EQ(g.scale("grainLayer"), Vec3(1, 1, 1));
  EXPECT_EQ(g.count("step scene_12 dropStack"), 3);
  // Leaving hides the banner first.
  const std::size_t from = g.lines.size();
  g.run("tap nextButton\nwait 0.1");
  ASSERT_TRUE(g.indexOf("ad hideBanner", from));
  EXPECT_LT(*g.indexOf("ad hideBanner", from), *g.indexOf("load 12", from));
}

TEST(MachineFeeding, AStackLetGoAwayFromTheHopperGoesBackOntoTheBelt) {
  Mill g(11);
  g.at(0.3);
  g.tap("btnMachine");
  ASSERT_TRUE(g.waitFor("attach stack1 Drag", 2));
  g.frames(2);
  g.carryAndLetGo("stack1", 10, 3);
  const Rect place = g.bounds("rect1");
  EXPECT_GE(place.width(), 1.2f);
  EXPECT_TRUE(inside(place, {{g.pos("machine").x - 1.5f, 2.0f, 0}, {g.pos("machine").x + 1.5f, 2.5f, 0}}))
      << "the place is the air over the hopper";
}

// --- Scene 12: grinding ------------------------------------------------------------------------

TEST(Grinding, ThePotPoursTheLeversGrindAndTheWheelsTurnEachControlInItsTurn) {
  Mill g(12);
  const double start = g.started();
  for (const char* b : {"btnHandle1", "btnHandle2", "btnWheel1", "btnWheel2"})
    EXPECT_FALSE(g.enabled(b)) << b;
  for (const char* i : {"ind1", "ind2", "ind3", "ind4", "ind5"}) EXPECT_EQ(g.alpha(i), 0) << i;
  EXPECT_EQ(g.scale("frontLayer"), Vec3(0, 0, 0));
  ASSERT_TRUE(g.waitFor("attach pot Drag", 2));
  EXPECT_NEAR(g.when("attach pot Drag") - start, 1.5, kTick);
  EXPECT_NEAR(g.when("sound.stop dragingChain") - start, 1.5, kTick) << "the conveyor stops with the pot";

  g.frames(2);
  const double drop = g.carry("pot", "pot");
  EXPECT_FALSE(g.anyStartingWith("order pot")) << "the pot keeps its draw order";
  // The pot tips over the hopper, its grain runs into it, and it goes.
  g.until(drop + 1.1);
  const Rect hopper = g.bounds("frontLayer");
  EXPECT_TRUE(g.playing("grainParticles"));
  EXPECT_GT(g.pos("grainParticles").x, hopper.min.x);
  EXPECT_LT(g.pos("grainParticles").x, hopper.max.x);
  EXPECT_GT(g.pos("grainParticles").y, hopper.max.y);
  ASSERT_TRUE(g.waitFor("button btnHandle1 on", 8));
  EXPECT_NEAR(g.when("button btnHandle1 on") - drop, 7, kTick);
  EXPECT_EQ(g.scale("grainLayer"), Vec3(0, 0, 1));
  EXPECT_EQ(g.scale("pot"), Vec3(1, 1, 0)) << "the pulse stays paused from the press";
  EXPECT_NEAR(g.pos("machine").y, 1.58, 1e-4);
  EXPECT_EQ(g.alpha("ind2"), 1);

  // The controls are taken in turn: each is dead until its time.
  g.run("tap btnHandle2\ntap btnWheel1");
  EXPECT_TRUE(g.has("tap btnHandle2 ignored"));
  EXPECT_TRUE(g.has("tap btnWheel1 ignored"));
  g.tap("btnHandle1");
  EXPECT_EQ(g.scale("btnHandle1"), Vec3(1, -1, 0));
  EXPECT_TRUE(g.enabled("btnHandle2"));
  EXPECT_EQ(g.alpha("ind3"), 1);
  const double pull = g.tap("btnHandle2");
  EXPECT_FALSE(g.enabled("btnHandle2"));
  g.until(pull + 1.1);
  EXPECT_TRUE(inside(g.bounds("mill"), g.bounds("grinder"))) << "the stone works down inside the mill";
  EXPECT_LT(g.order("grinder"), g.order("mill"));
  ASSERT_TRUE(g.waitFor("button btnWheel1 on", 6));
  EXPECT_NEAR(g.when("sound.play machineSound") - pull, 1, kTick);
  EXPECT_NEAR(g.when("sound.stop machineSound") - pull, 5, kTick);
  EXPECT_NEAR(g.when("button btnWheel1 on") - pull, 6, kTick);
  const float rod = g.scale("rod").x;
  EXPECT_TRUE(rod == 1 || rod == -1);
  EXPECT_GE(g.count("scale rod -1 1 0"), 9);
  g.frames(30);
  EXPECT_EQ(g.scale("rod").x, rod) << "the rod stays as it was last set";
  EXPECT_EQ(g.scale("btnHandle1"), Vec3(1, -1, 0));
  EXPECT_EQ(g.scale("btnHandle2"), Vec3(1, -1, 0));

  g.run("tap btnWheel2");
  EXPECT_TRUE(g.has("tap btnWheel2 ignored"));
  const double turn1 = g.tap("btnWheel1");
  ASSERT_TRUE(g.waitFor("button btnWheel2 on", 2));
  EXPECT_NEAR(g.when("tween.stop btnWheel1") - turn1, 1, kTick);
  EXPECT_NEAR(g.when("button btnWheel2 on") - turn1, 1, kTick);
  const double turn2 = g.tap("btnWheel2");
  ASSERT_TRUE(g.waitFor("button nextButton on", 4));
  EXPECT_NEAR(g.when("tween.stop btnWheel2") - turn2, 1, kTick);
  EXPECT_NEAR(g.when("particles.play taskparticles") - turn2, 1.5, kTick);
  EXPECT_NEAR(g.when("button nextButton on") - turn2, 3.5, kTick);
  EXPECT_EQ(g.count("particles.play taskparticles"), 1);
  g.leaveTo(1);
}

TEST(Grinding, ThePotLetGoAwayFromTheMillGoesBackAndTheEmptyPotEndsOutOfSight) {
  Mill g(12);
  ASSERT_TRUE(g.waitFor("attach pot Drag", 2));
  g.frames(2);
  g.carryAndLetGo("pot", 9, 9);
  g.frames(20);
  EXPECT_NE(g.scale("pot").x, 1.0f) << "the pulse goes on after a release";
  g.frames(2);
  g.carry("pot", "pot");
  ASSERT_TRUE(g.waitFor("button btnHandle1 on", 8));
  // The empty pot sits behind the sacks on the shelf.
  const Rect pot = g.bounds("pot");
  Rect cover = g.bounds("shelfSack");
  const Rect bag = g.bounds("shelfBag");
  cover.min.x = std::min(cover.min.x, bag.min.x);
  cover.max.x = std::max(cover.max.x, bag.max.x);
  cover.max.y = std::max(cover.max.y, bag.max.y);
  EXPECT_TRUE(inside(cover, pot));
  EXPECT_LT(g.order("pot"), g.order("shelfSack"));
}

// --- The chapter ---------------------------------------------------------------------------------

// Plays the scene being shown as a child would: carries the pulsing object onto its place and taps the
// marked control, then the next button once it shows.
void playThrough(Mill& g) {
  for (int guard = 0; guard < 60 * 60; ++guard) {
    if (g.enabled("nextButton")) {
      g.run("tap nextButton");
      return;
    }
    for (const char* thing : {"stack1", "stack2", "stack3", "pot"}) {
      if (g.find(thing).valid() && g.carries(thing)) g.run(std::string("drag ") + thing + " rect1 0.5");
    }
    for (const char* control : {"btnMachine", "btnHandle1", "btnHandle2", "btnWheel1", "btnWheel2"}) {
      if (g.find(control).valid() && g.enabled(control)) g.run(std::string("tap ") + control);
    }
    g.frames(1);
  }
  ADD_FAILURE() << "scene " << g.e().currentScene() << " never showed its next button";
}

TEST(MillScenes, FromTheHarvestThroughTheMillToTheLoadingScene) {
  Mill g(8);
  for (int scene : {8, 9, 10, 11, 12}) {
    SCOPED_TRACE("scene " + std::to_string(scene));
    for (int guard = 0; g.e().currentScene() != scene && guard < 600; ++guard) g.frames(1);
    ASSERT_EQ(g.e().currentScene(), scene);
    g.started();
    playThrough(g);
  }
  g.run("wait 0.1");
  EXPECT_TRUE(g.has("load 1"));
  EXPECT_EQ(g.count("ad hideBanner"), 1);
}

// Autoplay sees only the screen: what pulses can be carried, and a control counts as marked when an
// attention effect sits on it or on a child, as the indicators do on the mill's buttons.
TEST(MillScenes, AChildWhoOnlySeesTheScreenGetsThroughTheMill) {
  Mill g(8);
  autoplay(*g.scenario, g.e(), 1, 30);
  EXPECT_TRUE(g.has("start 12"));
  EXPECT_TRUE(g.has("load 1"));
}

// --- Every screen ---------------------------------------------------------------------------------

// Where the banner's strip begins: it covers the top 1.1 units of the screen in scenes 0 to 11 and 14.
constexpr float kBannerBottom = 3.9f;

// Plays the scene being shown as playThrough does, calling `look` on every frame it steps by itself, and
// stops once the next button is live.
void playWatching(Mill& g, const std::function<void()>& look) {
  for (int guard = 0; guard < 60 * 60; ++guard) {
    look();
    if (g.enabled("nextButton")) return;
    for (const char* thing : {"stack1", "stack2", "stack3", "pot"}) {
      if (g.find(thing).valid() && g.carries(thing)) g.run(std::string("drag ") + thing + " rect1 0.5");
    }
    for (const char* control : {"btnMachine", "btnHandle1", "btnHandle2", "btnWheel1", "btnWheel2"}) {
      if (g.find(control).valid() && g.enabled(control)) g.run(std::string("tap ") + control);
    }
    g.frames(1);
  }
  ADD_FAILURE() << "scene " << g.e().currentScene() << " never showed its next button";
}

// The highest a particle of an emitter at height y can fly: from the top of its spawn area, at its top
// speed in its steepest direction, until gravity turns it or its life ends.
float highestParticle(float y, const ParticleDesc& d) {
  constexpr float kDeg = 3.14159265f / 180.0f;
  const float low = (d.angle - d.spread / 2) * kDeg;
  const float high = (d.angle + d.spread / 2) * kDeg;
  const float steepest =
      (low <= 90 * kDeg && high >= 90 * kDeg) ? 1.0f : std::max(std::sin(low), std::sin(high));
  const float up = std::max(0.0f, d.speedMax * steepest);
  const float top = y + d.areaHeight / 2;
  if (d.gravity < 0) return top + up * up / (-2 * d.gravity);
  return top + up * d.lifetimeMax + d.gravity * d.lifetimeMax * d.lifetimeMax / 2;
}

TEST(MillScenes, NothingTheChildUsesNoSkyAndNoCelebrationGoesUnderTheBannersStrip) {
  for (int scene : {8, 9, 10, 11}) {
    SCOPED_TRACE("scene " + std::to_string(scene));
    Mill g(scene);
    g.started();
    std::set<std::string> under;
    playWatching(g, [&] {
      const World& w = g.e().world();
      w.forEachLive([&](SceneObject h) {
        const Object& o = *w.get(h);
        if (!w.activeInHierarchy(h)) return;
        const bool live = (o.button && o.button->enabled) || (o.collider && g.carries(o.name));
        const bool marked = o.name.rfind("ind", 0) == 0 && o.sprite && o.sprite->color.a > 0;
        // The sky's friends, which answer a tap.
        const bool sky = o.sprite && (o.name.rfind("sun", 0) == 0 || o.name.rfind("bird", 0) == 0 ||
                                      o.name.rfind("cloud", 0) == 0);
        if ((live || marked || sky || o.name == "rect1") && w.hitRect(h).max.y > kBannerBottom)
          under.insert(o.name);
        if (o.emitter && highestParticle(w.worldPosition(h).y, o.emitter->desc) > kBannerBottom)
          under.insert(o.name);
      });
    });
    EXPECT_TRUE(under.empty()) << *under.begin();
  }
}

// Whether the rectangle is hidden by sprites drawn over `o`: every point of a grid over it lies on one.
bool coveredAbove(Mill& g, const Object& o, const Rect& r) {
  const World& w = g.e().world();
  for (int i = 0; i <= 8; ++i) {
    for (int j = 0; j <= 8; ++j) {
      const float x = r.min.x + (r.max.x - r.min.x) * i / 8;
      const float y = r.min.y + (r.max.y - r.min.y) * j / 8;
      bool hidden = x < -w.halfWidth() || x > w.halfWidth();
      w.forEachLive([&](SceneObject h) {
        const Object& c = *w.get(h);
        if (hidden || !c.sprite || c.sprite->order <= o.sprite->order || c.sprite->color.a < 1) return;
        if (!w.activeInHierarchy(h) || c.sprite->order >= 30) return;
        hidden = w.bounds(h).containsStrict(x, y);
      });
      if (!hidden) return false;
    }
  }
  return true;
}

// Where an object's picture lies: its drawn rectangle, except for the round parts that turn (square
// pictures: tyres, wheels, the millstone), whose rectangle grows with the turn while the picture does not.
Rect extent(Mill& g, SceneObject h) {
  const World& w = g.e().world();
  const Object& o = *w.get(h);
  if (o.sprite->desc.width != o.sprite->desc.height) return w.bounds(h);
  const Affine t = w.worldTransform(h);
  const float sx = std::hypot(t.a, t.c) * (t.a * t.d - t.b * t.c < 0 ? -1.0f : 1.0f);
  const float sy = std::hypot(t.b, t.d);
  const SpriteDesc& d = o.sprite->desc;
  const float x0 = t.tx - d.pivotX * d.width * sx, x1 = t.tx + (1 - d.pivotX) * d.width * sx;
  const float y0 = t.ty - d.pivotY * d.height * sy, y1 = t.ty + (1 - d.pivotY) * d.height * sy;
  return {{std::min(x0, x1), std::min(y0, y1), 0}, {std::max(x0, x1), std::max(y0, y1), 0}};
}

// The objects the scene's controller names that a child would see partly cut off by the edge of a 4:3
// screen (or the top or bottom of any): drawn, on this screen and not hidden by the scenery.
std::set<std::string> cutOff(Mill& g) {
  const World& w = g.e().world();
  const BehaviourType* controller =
      g.e().registry().find("Script_" + std::to_string(g.e().currentScene() + 1));
  std::set<std::string> cut;
  for (const std::string& name : controller->needsNames) {
    const SceneObject h = g.find(name);
    const Object* o = w.get(h);
    if (!o || !o->sprite || o->sprite->color.a <= 0 || !w.activeInHierarchy(h) || name == "rect1") continue;
    const Rect r = extent(g, h);
    const bool offScreen = r.max.x < -w.halfWidth() || r.min.x > w.halfWidth() || r.max.y < -5 || r.min.y > 5;
    if (r.width() <= 0 || r.max.y - r.min.y <= 0 || offScreen || coveredAbove(g, *o, r)) continue;
    if (r.min.x < -kHalf43 || r.max.x > kHalf43 || r.min.y < -5.0f || r.max.y > 5.0f) cut.insert(name);
  }
  return cut;
}

// Whenever the child is to do something, and when the next button shows, everything the scene's
// controller moves that is still to be seen lies inside the 4:3 part of the screen, on every shape of
// screen: what the scene sends away has left it or waits behind the scenery.
TEST(MillScenes, EverythingTheControllerMovesIsInsideTheFourByThreeScreenWhenItMatters) {
  struct Shape {
    int width, height;
  };
  for (const Shape shape : {Shape{1024, 768}, Shape{1280, 720}, Shape{1680, 720}}) {
    for (int scene : {8, 9, 10, 11, 12}) {
      SCOPED_TRACE("scene " + std::to_string(scene) + " at " + std::to_string(shape.width) + "x" +
                   std::to_string(shape.height));
      Mill g(scene);
      g.e().setViewport(shape.width, shape.height);
      g.started();
      std::set<std::string> cut;
      playWatching(g, [&] {
        bool childsTurn = g.enabled("nextButton");
        for (const char* thing : {"stack1", "stack2", "stack3", "pot"})
          childsTurn = childsTurn || (g.find(thing).valid() && g.carries(thing));
        for (const char* control : {"btnMachine", "btnHandle1", "btnHandle2", "btnWheel1", "btnWheel2"})
          childsTurn = childsTurn || (g.find(control).valid() && g.enabled(control));
        if (childsTurn) cut.merge(cutOff(g));
      });
      EXPECT_TRUE(cut.empty()) << *cut.begin();
    }
  }
}

}  // namespace
}  // namespace loaf
