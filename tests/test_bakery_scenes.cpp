// The bakery as a child meets it, scenes 13 to 19 and the rating dialog: the real scene files played
// through real taps and drags, checked against the trace and against where things end up on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/backends/headless/autoplay.hpp"
#include "platform/engine/backend.hpp"
#include "scene_rig.hpp"
#include "scenes/bakery/sounds.hpp"
#include "temp_dir.hpp"

namespace loaf {
namespace {

using testing::SceneRig;

// Durations are whole frames at 60 per second; a tap lands a frame after the pointer goes down.
constexpr double kFrame = 1.0 / 60.0;

bool overlaps(const Rect& a, const Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// Taps `control` and waits for `line`; returns the game time between the tap and the line.
double tapAndWaitFor(SceneRig& g, const std::string& control, const std::string& line, double seconds = 10) {
  const std::size_t from = g.lines.size();
  g.run("tap " + control);
  const auto tap = g.indexOf("tap " + control, from);
  EXPECT_TRUE(tap) << control << " took no tap";
  if (!tap) return -1;
  if (!g.indexOf(line, *tap)) {
    EXPECT_TRUE(g.waitFor(line, seconds)) << "no \"" << line << "\" after tapping " << control;
  }
  const auto at = g.indexOf(line, *tap);
  return at ? g.timeOf(*at) - g.timeOf(*tap) : -1;
}

float rotationOf(SceneRig& g, const std::string& name) {
  return g.e().world().worldRotation(g.find(name)).z;
}

// --- Scene 13, mixing ----------------------------------------------------------------------------

struct MixingStage {
  const char* tap;
  const char* then;  // the line that opens the next stage
  double after;      // seconds after the tap
};

// The six controls in their order, each opening the next one's turn.
constexpr MixingStage kMixing[] = {
    {"btnWheel1", "button btnWheel2 on", 1.0}, {"btnWheel2", "button water on", 6.5},
    {"water", "button oil on", 6.0},           {"oil", "button btnWheel3 on", 5.7},
    {"btnWheel3", "button btnWheel4 on", 6.5}, {"btnWheel4", "particles.play taskparticles", 2.0},
};

TEST(MixingScene, SixControlsInTheirOrderThenTheNextButton) {
  SceneRig g(13);
  g.at(0.5);
  for (const MixingStage& s : kMixing) {
    SCOPED_TRACE(s.tap);
    EXPECT_NEAR(tapAndWaitFor(g, s.tap, s.then), s.after, kFrame);
  }
  // The completion shows the next button two seconds later.
  ASSERT_TRUE(g.waitFor("button nextButton on", 2.1));
  EXPECT_NEAR(tapAndWaitFor(g, "nextButton", "load 14", 0.1), 0, kFrame);
  EXPECT_FALSE(g.has("particles.play taskParticles"));
}

TEST(MixingScene, OnlyTheControlWhoseTurnItIsTakesATap) {
  SceneRig g(13);
  g.at(0.5);
  // Everything but wheel 1 is dead at the start.
  for (const char* c : {"btnWheel2", "btnWheel3", "btnWheel4", "water", "oil"}) {
    g.run(std::string("tap ") + c);
    EXPECT_TRUE(g.has(std::string("tap ") + c + " ignored")) << c;
  }
  // A tapped control is dead at once: a second tap cannot start a second run.
  g.run("tap btnWheel1\ntap btnWheel1\nwait 1.1\ntap btnWheel2\ntap btnWheel2\nwait 0.5\ntap btnWheel2");
  EXPECT_EQ(g.count("tap btnWheel1"), 1);
  EXPECT_EQ(g.count("tap btnWheel1 ignored"), 1);
  EXPECT_EQ(g.count("tap btnWheel2"), 1);
  EXPECT_EQ(g.count("step scene_14 btnWheel2"), 1);
  // Two wheel runs so far: the flour grows (count 2), nothing of the third run.
  g.run("wait 7");
  EXPECT_TRUE(g.has("button water on"));
  EXPECT_FALSE(g.anyStartingWith("tween move mixer"));
}

TEST(MixingScene, TheFlourFillsTheBowlAndTheWaterAndOilPourIntoIt) {
  SceneRig g(13);
  g.at(0.5);
  EXPECT_NEAR(g.scale("floorLayer").y, 0, 1e-6);
  g.run("tap btnWheel1\nwait 1.1\ntap btnWheel2");
  g.run("wait 5.1");
  EXPECT_NEAR(g.scale("floorLayer").y, 1, 1e-5);
  ASSERT_TRUE(g.waitFor("button water on"));
  EXPECT_NEAR(g.pos("water").x, 1.677, 1e-4);

  // While each vessel pours, its stream starts over the bowl's opening.
  const Rect bowl = g.bounds("bowl");
  auto pourIntoBowl = [&](const char* stream) {
    const Vec3 p = g.pos(stream);
    EXPECT_GT(p.x, bowl.min.x + 0.3) << stream;
    EXPECT_LT(p.x, bowl.max.x - 0.3) << stream;
    EXPECT_GT(p.y, bowl.max.y) << stream;
  };
  g.run("tap water\nwait 1");
  pourIntoBowl("waterParticles");
  // Tapped, the jug stops pulsing and keeps its size while it tilts and pours.
  EXPECT_EQ(g.scale("water"), (Vec3{1, 1, 0}));
  ASSERT_TRUE(g.waitFor("button oil on"));
  EXPECT_NEAR(g.pos("water").x, 6, 1e-4);
  g.run("wait 0.6\ntap oil\nwait 1");
  EXPECT_NEAR(g.pos("oil").x, -2.25, 1e-4);
  pourIntoBowl("oilParticles");
  EXPECT_EQ(g.scale("oil"), (Vec3{1, 1, 0}));
}

TEST(MixingScene, OilTappedAsSoonAsItIsLiveStopsAndStillPoursIntoTheBowl) {
  SceneRig g(13);
  g.at(0.5);
  g.run("tap btnWheel1\nwait 1.1\ntap btnWheel2");
  ASSERT_TRUE(g.waitFor("button water on"));
  g.run("tap water");
  ASSERT_TRUE(g.waitFor("button oil on"));
  // 1 s into its 1.5 s slide.
  g.run("tap oil\nwait 0.1");
  const float stoppedAt = g.pos("oil").x;
  EXPECT_LT(stoppedAt, -3.0f);
  EXPECT_GT(stoppedAt, -4.0f);
  g.run("wait 1");
  EXPECT_FLOAT_EQ(g.pos("oil").x, stoppedAt);
  const Rect bowl = g.bounds("bowl");
  EXPECT_GT(g.pos("oilParticles").x, bowl.min.x + 0.1);
  EXPECT_GT(g.pos("oilParticles").y, bowl.max.y);
}

TEST(MixingScene, TheMixerLowersMirrorsEveryFifthOfASecondAndRises) {
  SceneRig g(13);
  g.at(0.5);
  for (const MixingStage& s : kMixing) {
    if (std::string(s.tap) == "btnWheel3") break;
    tapAndWaitFor(g, s.tap, s.then);
  }
  const float restY = g.e().world().get(g.find("mixer"))->localPos.y;
  EXPECT_NEAR(restY, -1.15, 1e-5);
  const std::size_t from = g.lines.size();
  g.run("tap btnWheel3\nwait 2.1");
  EXPECT_NEAR(g.e().world().get(g.find("mixer"))->localPos.y, -2.08, 1e-5);
  ASSERT_TRUE(g.waitFor("button btnWheel4 on"));
  EXPECT_NEAR(g.e().world().get(g.find("mixer"))->localPos.y, -1.15, 1e-5);

  // Mirrored every 0.2 s while the blender runs, and never after it has stopped.
  const auto on = g.indexOf("sound.play blenderSound", from);
  const auto off = g.indexOf("sound.stop blenderSound", from);
  ASSERT_TRUE(on && off);
  EXPECT_NEAR(g.timeOf(*off) - g.timeOf(*on), 4.0, kFrame);
  std::vector<double> flips;
  std::string last;
  for (std::size_t i = from; i < g.lines.size(); ++i) {
    if (g.event(i).rfind("scale mixer ", 0) != 0) continue;
    flips.push_back(g.timeOf(i));
    last = g.event(i);
  }
  ASSERT_GE(flips.size(), 19u);
  EXPECT_LE(flips.size(), 20u);
  for (std::size_t i = 1; i < flips.size(); ++i) EXPECT_NEAR(flips[i] - flips[i - 1], 0.2, kFrame);
  EXPECT_GE(flips.front(), g.timeOf(*on) + 0.2 - kFrame);
  EXPECT_LE(flips.back(), g.timeOf(*off));
  // It keeps the mirror it was last given.
  const Vec3 s = g.scale("mixer");
  EXPECT_EQ(last, "scale mixer " + std::string(s.x < 0 ? "-0.9" : "0.9") + " 1 0");
}

TEST(MixingScene, WheelFourEmptiesTheBowl) {
  SceneRig g(13);
  g.at(0.5);
  for (const MixingStage& s : kMixing) tapAndWaitFor(g, s.tap, s.then);
  // The layer shrinks for 3 s from a second after the tap; the completion came at two.
  g.run("wait 1.9");
  EXPECT_GT(g.scale("floorLayer").y, 0.01);
  g.run("wait 0.2");
  EXPECT_NEAR(g.scale("floorLayer").y, 0, 1e-5);
}

// What a parent sees when the next button shows: the dough where the flour was, and the jug and the
// bottle standing upright again where they waited.
TEST(MixingScene, ItEndsWithDoughInTheBowlAndBothVesselsUprightAtHome) {
  SceneRig g(13);
  const Vec3 jugHome = g.pos("water");
  const Vec3 oilHome = g.pos("oil");
  g.at(0.5);
  for (const MixingStage& s : kMixing) tapAndWaitFor(g, s.tap, s.then);
  ASSERT_TRUE(g.waitFor("button nextButton on", 2.1));
  EXPECT_NEAR(g.scale("doughLayer").y, 1, 1e-5);
  const Rect bowl = g.bounds("bowl");
  const Rect dough = g.bounds("doughLayer");
  EXPECT_GT(dough.min.x, bowl.min.x);
  EXPECT_LT(dough.max.x, bowl.max.x);
  for (const auto& [vessel, home] : {std::pair{"water", jugHome}, std::pair{"oil", oilHome}}) {
    EXPECT_NEAR(rotationOf(g, vessel), 0, 1e-4) << vessel;
    EXPECT_NEAR(g.pos(vessel).x, home.x, 1e-4) << vessel;
    EXPECT_NEAR(g.pos(vessel).y, home.y, 1e-4) << vessel;
  }
}

// --- Scene 14, the dough conveyor ----------------------------------------------------------------

TEST(DoughConveyor, ThreePiecesDropOntoTheBeltAndRideInAQueue) {
  SceneRig g(14);
  g.at(0.5);
  EXPECT_NEAR(tapAndWaitFor(g, "btnWheel1", "button btnWheel2 on"), 1.0, kFrame);
  const std::array<const char*, 3> pieces = {"dough1", "dough2", "dough3"};
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    SCOPED_TRACE(pieces[k]);
    const Vec3 before = g.pos(pieces[k]);
    const std::string done = k < 2 ? "button btnWheel2 on" : "particles.play taskparticles";
    EXPECT_NEAR(tapAndWaitFor(g, "btnWheel2", done), 3.4, kFrame);
    EXPECT_NEAR(g.pos(pieces[k]).x, 5.5, 1e-4);
    EXPECT_NEAR(g.pos(pieces[k]).y, -1.95, 1e-4);
    EXPECT_GT(before.y, 0);
    // The ones still waiting have not moved.
    for (std::size_t w = k + 1; w < pieces.size(); ++w) EXPECT_NEAR(g.pos(pieces[w]).y, before.y, 1e-4);
  }
  // On screen the three stand side by side on the belt, none on another.
  const Rect belt = g.bounds("belt");
  const std::array<Rect, 3> drawn = {g.bounds("dough1"), g.bounds("dough2Piece"), g.bounds("dough3Piece")};
  for (std::size_t a = 0; a < drawn.size(); ++a) {
    EXPECT_NEAR(drawn[a].min.y, -1.95, 1e-4);
    EXPECT_GT(drawn[a].min.x, belt.min.x);
    EXPECT_LT(drawn[a].max.x, 6.65f);
    for (std::size_t b = a + 1; b < drawn.size(); ++b) EXPECT_FALSE(overlaps(drawn[a], drawn[b])) << a << b;
  }
  ASSERT_TRUE(g.waitFor("button nextButton on", 2.1));
}

TEST(DoughConveyor, TheBeltTurnsOnlyWhileAPieceRides) {
  SceneRig g(14);
  g.at(0.5);
  g.run("tap btnWheel1\nwait 1.1");
  EXPECT_FALSE(g.anyStartingWith("tween rotate beltWheel"));
  for (int press = 1; press <= 3; ++press) {
    SCOPED_TRACE(press);
    const std::size_t from = g.lines.size();
    // Still while the piece drops; the ride begins 2.4 s after the press.
    g.run("tap btnWheel2\nwait 2.3");
    const float waiting = rotationOf(g, "beltWheel1");
    g.run("wait 0.6");
    // Half a second at 200 degrees a second, backwards.
    EXPECT_LT(rotationOf(g, "beltWheel1"), waiting - 80);
    g.run("wait 0.6");
    // Started afresh for the first piece, resumed for the others, paused before the next press.
    EXPECT_EQ(g.anyStartingWith("tween rotate beltWheel1", from), press == 1);
    EXPECT_EQ(g.has("tween.resume beltWheel1") && g.indexOf("tween.resume beltWheel1", from).has_value(),
              press > 1);
    EXPECT_TRUE(g.indexOf("tween.pause beltWheel1", from));
    const float paused = rotationOf(g, "beltWheel1");
    g.run("wait 0.5");
    EXPECT_FLOAT_EQ(rotationOf(g, "beltWheel1"), paused);
  }
}

TEST(DoughConveyor, WheelsCountOnceAPressAndStopSpinningAfterASecond) {
  SceneRig g(14);
  g.at(0.5);
  g.run("tap btnWheel2\ntap btnWheel1\ntap btnWheel1\nwait 0.5");
  EXPECT_TRUE(g.has("tap btnWheel2 ignored"));
  EXPECT_EQ(g.count("step scene_15 btnWheel1"), 1);
  const float spinning = rotationOf(g, "btnWheel1");
  g.run("wait 0.6");
  const float stopped = rotationOf(g, "btnWheel1");
  EXPECT_LT(stopped, spinning);
  EXPECT_GT(stopped, -1140.0f);
  g.run("wait 1");
  EXPECT_FLOAT_EQ(rotationOf(g, "btnWheel1"), stopped);
  g.run("tap btnWheel2\ntap btnWheel2\nwait 0.5\ntap btnWheel2");
  EXPECT_EQ(g.count("step scene_15 btnWheel2"), 1);
}

TEST(DoughConveyor, TheBannerShowsFirstAndGoesBeforeTheNextScene) {
  for (const char* step : {"nextButton", "next"}) {
    SCOPED_TRACE(step);
    SceneRig g(14);
    g.frames(1);
    const auto start = g.indexOf("start 14");
    ASSERT_TRUE(start);
    EXPECT_EQ(g.event(*start + 1), "ad showBanner");
    g.e().callStep(g.find("scene_15"), step);
    g.frames(1);
    const auto load = g.indexOf("load 15");
    ASSERT_TRUE(load);
    EXPECT_EQ(g.event(*load - 1), "ad hideBanner");
  }
}

// --- Scenes 15 to 18, the machine stations -------------------------------------------------------

struct MachineRun {
  int scene;
  const char* carrier;
  const char* head;
  double headDown, headUp;
  std::array<const char*, 3> items;
  const char* frame;
  bool sound;
  std::array<double, 3> work;  // from a tap until the button is live again (the last: until the completion)
  std::array<double, 3> carrierX;
  int next;
};

constexpr MachineRun kStations[] = {
    {15,
     "Dough",
     "lifter",
     1.89,
     3.8,
     {"dough1", "dough2", "dough3"},
     "Layer-141",
     true,
     {4, 4, 4},
     {2.98, 6.04, 11.83},
     16},
    {16,
     "Dough",
     "machine",
     -0.22,
     1.14,
     {"dough1", "dough2", "dough3"},
     "bread",
     false,
     {5, 5, 5},
     {2.67, 5.41, 11.83},
     17},
    {17,
     "Dough",
     "machine",
     0.81,
     1.94,
     {"dough1", "dough2", "dough3"},
     "breadslice",
     true,
     {5, 5, 5},
     {0.03, 3.67, 10},
     1},
    {18,
     "Bread",
     "machine",
     -0.23,
     2,
     {"bread1", "bread2", "bread3"},
     "breadpack",
     true,
     {5, 5, 5.5},
     {3.57, 7.07, 13.5},
     19},
};

TEST(MachineStations, EachTapWorksTheNextItemUnderTheHead) {
  for (const MachineRun& m : kStations) {
    SCOPED_TRACE("scene " + std::to_string(m.scene));
    SceneRig g(m.scene);
    g.run("pref IsRated 1");
    // The carrier comes in with the belt turning; nothing can be tapped until it has arrived.
    g.at(1.0);
    g.run("tap btnMachine");
    EXPECT_TRUE(g.has("tap btnMachine ignored"));
    ASSERT_TRUE(g.waitFor("button btnMachine on", 1.1));
    EXPECT_NEAR(g.now() - g.started(), 2.0, kFrame);
    EXPECT_TRUE(g.has("tween.pause beltWheel1"));
    EXPECT_NEAR(g.pos(m.head).y, m.headUp, 1e-5);

    for (std::size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE(m.items[k]);
      const std::size_t from = g.lines.size();
      const std::string done = k < 2 ? "button btnMachine on" : "particles.play taskparticles";
      g.run("tap btnMachine");
      const auto tap = g.indexOf("tap btnMachine", from);
      ASSERT_TRUE(tap);
      const std::string frameLine = std::string("frame ") + m.items[k] + " " + m.frame;
      ASSERT_TRUE(g.waitFor(frameLine, 2.1));
      // The head is down on the item, and the item is right under it.
      EXPECT_NEAR(g.timeOf(*g.indexOf(frameLine, from)) - g.timeOf(*tap), 2.0, kFrame);
      g.run("wait 0.1");
      EXPECT_NEAR(g.pos(m.head).y, m.headDown, 1e-5);
      EXPECT_NEAR(g.pos(m.items[k]).x, g.pos(m.head).x, 1e-4);
      EXPECT_EQ(g.anyStartingWith("sound.play stampingSound", from), m.sound);
      ASSERT_TRUE(g.waitFor(done, m.work[k]));
      EXPECT_NEAR(g.timeOf(*g.indexOf(done, from)) - g.timeOf(*tap), m.work[k], kFrame);
      EXPECT_NEAR(g.pos(m.carrier).x, m.carrierX[k], 1e-4);
      EXPECT_NEAR(g.pos(m.head).y, m.headUp, 1e-5);
    }
    for (const char* item : m.items) {
      EXPECT_EQ(g.count(std::string("frame ") + item + " " + m.frame), 1) << item;
    }
    ASSERT_TRUE(g.waitFor("button nextButton on", 2.1));
    g.run("tap nextButton\nwait 0.1");
    EXPECT_TRUE(g.has("load " + std::to_string(m.next)));
  }
}

TEST(MachineStations, TheButtonIsDeadWhileTheMachineWorksAndStopsSpinningAfterASecond) {
  SceneRig g(15);
  g.at(2.1);
  g.run("tap btnMachine\ntap btnMachine\nwait 0.5\ntap btnMachine\nwait 0.6");
  EXPECT_EQ(g.count("step scene_16 btnMachine"), 1);
  EXPECT_EQ(g.count("tap btnMachine ignored"), 2);
  const float stopped = rotationOf(g, "btnMachine");
  EXPECT_LT(stopped, -150.0f);
  g.run("wait 1");
  EXPECT_FLOAT_EQ(rotationOf(g, "btnMachine"), stopped);
  EXPECT_TRUE(g.waitFor("button btnMachine on", 3));
  EXPECT_EQ(g.count("frame dough1 Layer-141"), 1);
  EXPECT_FALSE(g.anyStartingWith("frame dough2"));
}

// --- The rating dialog in scene 18 ---------------------------------------------------------------

// Scene 18 up to the rating offer's moment: the second run, just after the head starts down.
void toSecondRun(SceneRig& g) {
  g.at(2.1);
  g.run("tap btnMachine");
  ASSERT_TRUE(g.waitFor("button btnMachine on", 5.1));
  g.run("tap btnMachine\nwait 1.1");
}

bool panelOpen(SceneRig& g) {
  return g.stage().isActive(g.find("ratingPanel"));
}

int filledStars(SceneRig& g) {
  int n = 0;
  for (int k = 1; k <= 5; ++k)
    n += g.stage().getSpriteColor(g.find("star" + std::to_string(k) + "Full")).a > 0.5f;
  return n;
}

TEST(RatingDialog, OpensOnTheSecondRunOnlyWhileNotRated) {
  struct Case {
    const char* prefs;  // what an earlier run left
    bool opens;
  };
  const Case cases[] = {{"", true}, {"pref IsRated 0", true}, {"pref IsRated 1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("before: ") + (*c.prefs ? c.prefs : "no key"));
    SceneRig g(18);
    g.run(c.prefs);
    g.at(2.1);
    g.run("tap btnMachine");
    ASSERT_TRUE(g.waitFor("button btnMachine on", 5.1));
    EXPECT_FALSE(panelOpen(g));
    EXPECT_FALSE(g.anyStartingWith("pref IsRated"));
    const std::size_t from = g.lines.size();
    g.run("tap btnMachine\nwait 1.1");
    EXPECT_EQ(panelOpen(g), c.opens);
    // A first offer ever creates the key as 0.
    EXPECT_EQ(g.anyStartingWith("pref IsRated 0", from), !*c.prefs);
    EXPECT_EQ(g.stage().prefs().getInt("IsRated", -1), *c.prefs ? (c.opens ? 0 : 1) : 0);
    // The run goes on underneath at once.
    EXPECT_TRUE(g.anyStartingWith("tween move machine y=-0.23", from));
    ASSERT_TRUE(g.waitFor("frame bread2 breadpack", 1.1));
  }
}

TEST(RatingDialog, TheStarsFillUpToTheOneTapped) {
  SceneRig g(18);
  toSecondRun(g);
  ASSERT_TRUE(panelOpen(g));
  EXPECT_EQ(filledStars(g), 0);
  const std::array<int, 5> taps = {5, 3, 1, 4, 2};
  for (int t : taps) {
    g.run("tap star" + std::to_string(t));
    EXPECT_EQ(filledStars(g), t) << "after star" << t;
    for (int k = 1; k <= 5; ++k) {
      const float a = g.stage().getSpriteColor(g.find("star" + std::to_string(k) + "Full")).a;
      EXPECT_EQ(a > 0.5f, k <= t) << "star" << k << " after star" << t;
    }
  }
  EXPECT_FALSE(g.anyStartingWith("pref IsRated 1"));
  EXPECT_FALSE(g.anyStartingWith("url "));
}

TEST(RatingDialog, WhileOpenItTakesEveryTapMeantForTheScene) {
  SceneRig g(18);
  toSecondRun(g);
  ASSERT_TRUE(panelOpen(g));
  ASSERT_TRUE(g.waitFor("button btnMachine on", 5));
  const std::size_t from = g.lines.size();
  g.run("tap btnMachine\nwait 1.5");
  EXPECT_FALSE(g.anyStartingWith("tap ", from));
  EXPECT_FALSE(g.anyStartingWith("frame bread3", from));
  g.run("tap rateClose");
  EXPECT_TRUE(g.has("active ratingPanel off"));
  g.run("tap btnMachine");
  EXPECT_TRUE(g.indexOf("step scene_19 btnMachine", from));
  EXPECT_TRUE(g.waitFor("frame bread3 breadpack", 2.1));
}

// A settings file naming the store's app-details address and the package: the page is built from them.
// The rating keeps its own timing, without the parental gate.
struct StoreSettings {
  testing::TempDir dir{"loaf_bakery_settings"};
  std::string file = (dir / "settings.json").string();
  StoreSettings() {
    std::ofstream(file) << R"({"storeAppDetailsUrl": "https://store.example/app?id=",)"
                        << R"( "packageId": "org.example.loaf", "storeUrl": "https://elsewhere.example/",)"
                        << R"( "parentalGate": false})";
  }
};

TEST(RatingDialog, RateRecordsItAndOpensTheStorePageAndNoLaterPassOffersItAgain) {
  const StoreSettings settings;
  SceneRig g(18, {.settingsFile = settings.file});
  toSecondRun(g);
  g.run("tap star5\ntap rateNow");
  // Recorded once the page has opened.
  EXPECT_EQ(
      g.after("step rateMenu Rate", 2),
      (std::vector<std::string>{"url https://store.example/app?id=org.example.loaf", "pref IsRated 1"}));
  EXPECT_TRUE(panelOpen(g));  // closing it is the close control's job
  g.run("tap rateClose");
  EXPECT_FALSE(panelOpen(g));

  // The next play-through's pass through scene 18 plays as the other stations do.
  const std::size_t from = g.lines.size();
  g.run("load 18\nwait 0.05");
  toSecondRun(g);
  ASSERT_TRUE(g.waitFor("frame bread2 breadpack", 1.1));
  EXPECT_FALSE(g.indexOf("active ratingPanel on", from));
}

// A store page that does not open (no browser, a blocked pop-up) rates nothing: nobody rated, so the
// offer stays.
TEST(RatingDialog, APageThatDoesNotOpenRatesNothingAndTheOfferStays) {
  const StoreSettings settings;
  SceneRig g(18, {.settingsFile = settings.file});
  std::vector<std::string> asked;
  g.session->openUrl = [&asked](const std::string& url, std::function<void(bool)> done) {
    asked.push_back(url);
    done(false);
  };
  toSecondRun(g);
  g.run("tap star5\ntap rateNow");
  EXPECT_EQ(asked, std::vector<std::string>{"https://store.example/app?id=org.example.loaf"});
  EXPECT_FALSE(g.anyStartingWith("pref IsRated 1"));
  EXPECT_EQ(g.stage().prefs().getInt("IsRated", -1), 0);
  EXPECT_TRUE(panelOpen(g));
  g.run("tap rateClose\nload 18\nwait 0.05");
  toSecondRun(g);
  EXPECT_TRUE(panelOpen(g));
}

TEST(RatingDialog, ClosedWithoutRatingItIsOfferedOnTheNextPass) {
  SceneRig g(18);
  toSecondRun(g);
  g.run("tap star2\ntap rateClose");
  EXPECT_FALSE(panelOpen(g));
  EXPECT_EQ(g.stage().prefs().getInt("IsRated", -1), 0);
  g.run("load 18\nwait 0.05");
  toSecondRun(g);
  EXPECT_TRUE(panelOpen(g));
  EXPECT_EQ(g.count("active ratingPanel on"), 2);
  // Star selection is not kept.
  EXPECT_EQ(filledStars(g), 0);
}

TEST(RatingDialog, SelectStarsOutsideTheRowEmptiesOrFillsIt) {
  SceneRig g(18);
  toSecondRun(g);
  const SceneObject menu = g.find("rateMenu");
  struct Case {
    int count;
    int filled;
  };
  for (const Case c : {Case{3, 3}, Case{0, 0}, Case{9, 5}, Case{-2, 0}, Case{5, 5}}) {
    g.e().callStep(menu, "SelectStars", c.count);
    EXPECT_EQ(filledStars(g), c.filled) << c.count;
  }
}

// --- Scene 19, bread placing ---------------------------------------------------------------------

TEST(BreadPlacing, EachBreadIsCarriedIntoTheBasketAndTheNextComesIn) {
  SceneRig g(19);
  // The first bread rides in with the belt turning, then pulses and can be carried.
  g.at(1.0);
  EXPECT_FALSE(g.anyStartingWith("attach bread1"));
  ASSERT_TRUE(g.waitFor("step scene_20 applyDrag", 1.1));
  EXPECT_NEAR(g.now() - g.started(), 2.0, kFrame);
  EXPECT_NEAR(g.pos("bread1").x, -0.81, 1e-4);
  g.frames(2);
  EXPECT_TRUE(g.has("attach bread1 Drag"));
  EXPECT_TRUE(g.has("attach bread1 ScaleBtnEffect"));
  EXPECT_TRUE(g.has("tween.pause beltWheel1"));

  const Rect basket = g.bounds("rect1");
  const std::array<const char*, 3> breads = {"bread1", "bread2", "bread3"};
  for (std::size_t k = 0; k < breads.size(); ++k) {
    SCOPED_TRACE(breads[k]);
    // Waiting on the belt under the basket, outside it, and on screen.
    const Vec3 waiting = g.pos(breads[k]);
    EXPECT_LT(waiting.y, basket.min.y);
    EXPECT_GT(waiting.x, basket.min.x);
    EXPECT_LT(waiting.x, basket.max.x);
    const std::size_t from = g.lines.size();
    g.run(std::string("drag ") + breads[k] + " rect1");
    const auto drop = g.indexOf("step scene_20 placeBread", from);
    ASSERT_TRUE(drop);
    EXPECT_FALSE(g.indexOf("sound.play drop", *drop));
    const double dropped = g.timeOf(*drop);
    if (k < 2) {
      // The next bread is live 2.5 s after the drop: 0.5 s to settle, 2 s to ride in.
      const std::string next = std::string("attach ") + breads[k + 1] + " Drag";
      ASSERT_TRUE(g.waitFor(next, 2.7));
      EXPECT_NEAR(g.timeOf(*g.indexOf(next, from)) - dropped, 2.5, kFrame);
    } else {
      ASSERT_TRUE(g.waitFor("particles.play taskparticles", 0.6));
      EXPECT_NEAR(g.timeOf(*g.indexOf("particles.play taskparticles", from)) - dropped, 0.5, kFrame);
    }
    // Settled in the basket.
    const Vec3 at = g.pos(breads[k]);
    EXPECT_GT(at.x, basket.min.x);
    EXPECT_LT(at.x, basket.max.x);
    EXPECT_GT(at.y, basket.min.y);
  }
  // Two side by side, the third on top between them.
  EXPECT_FALSE(overlaps(g.bounds("bread1"), g.bounds("bread2")));
  EXPECT_GT(g.pos("bread3").y, g.pos("bread1").y);
  EXPECT_GT(g.pos("bread3").x, g.pos("bread1").x);
  EXPECT_LT(g.pos("bread3").x, g.pos("bread2").x);
  ASSERT_TRUE(g.waitFor("button nextButton on", 2.1));
  g.run("tap nextButton\nwait 0.05");
  EXPECT_TRUE(g.has("load 20"));
}

TEST(BreadPlacing, ABreadLetGoOutsideTheBasketGoesBackAndCountsForNothing) {
  SceneRig g(19);
  g.at(2.1);
  const Vec3 home = g.pos("bread1");
  g.run("drag bread1 nextButton\nwait 0.1");
  EXPECT_TRUE(g.has("sound.play drop"));
  EXPECT_FALSE(g.has("step scene_20 placeBread"));
  EXPECT_NEAR(g.pos("bread1").x, home.x, 1e-4);
  EXPECT_NEAR(g.pos("bread1").y, home.y, 1e-4);
  // And it can still be carried in.
  g.run("drag bread1 rect1");
  EXPECT_EQ(g.count("step scene_20 placeBread"), 1);
}

TEST(BreadPlacing, OnlyTheBreadThatHasArrivedCanBeCarried) {
  SceneRig g(19);
  g.at(2.1);
  g.run("drag bread1 rect1\nwait 1");
  // bread2 is still riding in; it has no Drag yet.
  const Vec3 riding = g.pos("bread2");
  g.run("drag bread2 rect1\nwait 0.1");
  EXPECT_EQ(g.count("step scene_20 placeBread"), 1);
  EXPECT_GT(g.pos("bread2").x, riding.x);
}

TEST(BreadPlacing, AFourthPlaceBreadStartsNothing) {
  SceneRig g(19);
  g.at(2.1);
  g.run(
      "drag bread1 rect1\nuntil 3 attach bread2 Drag\ndrag bread2 rect1\nuntil 3 attach bread3 Drag\n"
      "drag bread3 rect1");
  g.run("wait 3");
  const std::size_t from = g.lines.size();
  g.e().callStep(g.find("scene_20"), "placeBread");
  g.run("wait 1");
  EXPECT_FALSE(g.anyStartingWith("tween move", from));
  EXPECT_FALSE(g.anyStartingWith("particles.play", from));
}

// --- The chapter as a whole ----------------------------------------------------------------------

// How a child plays each scene: the marked control as soon as it is live, then the next button.
const char* playThrough(int scene) {
  switch (scene) {
    case 13:
      return "wait 0.1\ntap btnWheel1\nuntil 2 button btnWheel2 on\ntap btnWheel2\n"
             "until 7 button water on\ntap water\nuntil 7 button oil on\ntap oil\n"
             "until 6 button btnWheel3 on\ntap btnWheel3\nuntil 7 button btnWheel4 on\ntap btnWheel4\n";
    case 14:
      return "wait 0.1\ntap btnWheel1\nuntil 2 button btnWheel2 on\ntap btnWheel2\nuntil 4 button btnWheel2 "
             "on\n"
             "tap btnWheel2\nuntil 4 button btnWheel2 on\ntap btnWheel2\n";
    case 19:
      return "until 3 attach bread1 Drag\ndrag bread1 rect1\nuntil 3 attach bread2 Drag\ndrag bread2 rect1\n"
             "until 3 attach bread3 Drag\ndrag bread3 rect1\n";
    default:
      return "until 3 button btnMachine on\ntap btnMachine\nuntil 6 button btnMachine on\ntap btnMachine\n"
             "until 6 button btnMachine on\ntap btnMachine\n";
  }
}

TEST(BakeryChapter, PlaysFromMixingThroughTheLoadingSceneToTheEnd) {
  SceneRig g(13);
  // Arrived here from the loading scene's second visit.
  g.game().adCount = 2;
  g.run("pref IsRated 1");
  const int order[] = {13, 14, 15, 16, 17, 18, 19};
  for (int scene : order) {
    SCOPED_TRACE("scene " + std::to_string(scene));
    ASSERT_EQ(g.e().currentScene(), scene);
    g.run(playThrough(scene));
    g.run("until 8 button nextButton on\ntap nextButton\nwait 0.05");
    if (scene == 17) {
      // The third arrival at the interstitial opens the last chapter.
      ASSERT_EQ(g.e().currentScene(), 1);
      g.run("until 6 load 18\nwait 0.05");
      EXPECT_EQ(g.game().adCount, 3);
    }
  }
  EXPECT_EQ(g.e().currentScene(), 20);
  // The banner showed in scene 14 only.
  EXPECT_EQ(g.count("ad showBanner"), 1);
  EXPECT_EQ(g.count("ad hideBanner"), 1);
}

// What the screen shows is enough: a player that only taps what is marked and carries what pulses gets
// from the mixer to the end scene, closing the rating panel on the way.
TEST(BakeryChapter, APlayerWhoOnlySeesTheScreenGetsThroughIt) {
  SceneRig g(13);
  g.game().adCount = 2;
  const AutoplayResult r = autoplay(*g.scenario, g.e(), 1);
  EXPECT_TRUE(r.finished) << r.problem;
  // 13 to 17, the loading scene, 18 to 20.
  EXPECT_EQ(r.scenes, 9);
  EXPECT_TRUE(g.has("active ratingPanel on"));
  EXPECT_TRUE(g.has("active ratingPanel off"));
}

// --- What the screen shows: the banner's strip and the 4:3 area --------------------------------------

// The banner covers the top 1.1 units of the 10 the camera shows while it can show.
constexpr float kBannerStripBottom = 5.0f - 1.1f;
// What every screen shape shows: the 4:3 screen's half width.
constexpr float kFourThreeHalfWidth = 6.6f;

// The object and every active descendant that draws a sprite the player can see.
std::vector<SceneObject> drawnParts(SceneRig& g, SceneObject root) {
  std::vector<SceneObject> out;
  std::vector<SceneObject> todo{root};
  while (!todo.empty()) {
    const SceneObject h = todo.back();
    todo.pop_back();
    const Object* o = g.e().world().get(h);
    if (!o || !g.e().world().activeInHierarchy(h)) continue;
    if (o->sprite && o->sprite->color.a > 0.01f) out.push_back(h);
    todo.insert(todo.end(), o->children.begin(), o->children.end());
  }
  return out;
}

// Everything that lies under the banner's strip and matters: live controls with their markers, the drop
// zone, and where a playing emitter starts its particles.
std::vector<std::string> underTheBanner(SceneRig& g) {
  std::vector<std::string> out;
  const World& world = g.e().world();
  for (const SceneObject h : world.all()) {
    const Object* o = world.get(h);
    if (!world.activeInHierarchy(h)) continue;
    if ((o->button && o->button->enabled) || o->name == "rect1") {
      for (const SceneObject part : drawnParts(g, h)) {
        if (world.bounds(part).max.y > kBannerStripBottom) out.push_back(world.get(part)->name);
      }
      if (world.hitRect(h).max.y > kBannerStripBottom) out.push_back(o->name + " (its hit area)");
    }
    if (o->emitter && o->emitter->playing &&
        world.worldPosition(h).y + o->emitter->desc.areaHeight / 2 > kBannerStripBottom)
      out.push_back(o->name + " (its particles' start)");
  }
  return out;
}

TEST(DoughConveyor, NothingThatMattersLiesUnderTheBannersStrip) {
  SceneRig g(14);
  // Each moment a control goes live, and the celebration's burst.
  const char* moments[] = {
      "wait 0.5",
      "tap btnWheel1\nuntil 2 button btnWheel2 on",
      "tap btnWheel2\nuntil 4 button btnWheel2 on",
      "tap btnWheel2\nuntil 4 button btnWheel2 on",
      "tap btnWheel2\nuntil 4 particles.play taskparticles\nwait 0.02",
      "until 3 button nextButton on",
  };
  for (const char* m : moments) {
    SCOPED_TRACE(m);
    g.run(m);
    EXPECT_EQ(underTheBanner(g), std::vector<std::string>{});
  }
}

struct BakeryScene {
  int scene;
  const char* controller;
};

constexpr BakeryScene kBakeryScenes[] = {{13, "Script_14"}, {14, "Script_15"}, {15, "Script_16"},
                                         {16, "Script_17"}, {17, "Script_18"}, {18, "Script_19"},
                                         {19, "Script_20"}};

struct Shape {
  int width, height;
};

constexpr Shape kShapes[] = {{1024, 768}, {1280, 720}, {1680, 720}};

// At each scene's end, on every screen shape, everything its controller names (and the next button)
// is drawn inside the 4:3 area: the finished things stay in view.
TEST(BakeryChapter, EveryActorEndsInsideTheFourThreeAreaOnEveryShape) {
  for (const Shape& shape : kShapes) {
    for (const BakeryScene& b : kBakeryScenes) {
      SCOPED_TRACE("scene " + std::to_string(b.scene) + " at " + std::to_string(shape.width) + "x" +
                   std::to_string(shape.height));
      SceneRig g(b.scene);
      g.e().setViewport(shape.width, shape.height);
      g.run("pref IsRated 1");
      g.run(playThrough(b.scene));
      ASSERT_TRUE(g.waitFor("button nextButton on", 8));
      const BehaviourType* type = g.e().registry().find(b.controller);
      ASSERT_NE(type, nullptr);
      std::vector<std::string> names = type->needsNames;
      names.push_back("nextButton");
      for (const std::string& name : names) {
        for (const SceneObject part : drawnParts(g, g.find(name))) {
          const Rect r = g.e().world().bounds(part);
          EXPECT_GE(r.min.x, -kFourThreeHalfWidth) << name << ": " << g.e().world().get(part)->name;
          EXPECT_LE(r.max.x, kFourThreeHalfWidth) << name << ": " << g.e().world().get(part)->name;
        }
      }
    }
  }
}

// --- Every action is heard at once --------------------------------------------------------------------

// Every sound start, with the frame it was asked for in.
struct Ear : AudioOut {
  const Engine* engine = nullptr;
  std::vector<std::pair<std::uint64_t, std::string>> starts;
  void play(std::uint64_t, const SoundDesc& s) override {
    if (engine && !s.music) starts.emplace_back(engine->platformFrames(), s.clip);
  }
  void stop(std::uint64_t) override {}
  void pauseAll() override {}
  void resumeAll() override {}
};

// A tap on a live control, or a good drop, starts a sound in its own frame, in every scene of the chapter.
TEST(BakeryChapter, EveryLiveTapAndEveryDropIsHeardInItsFrame) {
  for (const BakeryScene& b : kBakeryScenes) {
    SCOPED_TRACE("scene " + std::to_string(b.scene));
    Ear ear;
    SceneRig g(b.scene, {.audio = &ear});
    ear.engine = &g.e();
    g.run("pref IsRated 1");
    g.run(playThrough(b.scene));
    int actions = 0;
    for (std::size_t i = 0; i < g.lines.size(); ++i) {
      const std::string ev = g.event(i);
      const bool liveTap = ev.rfind("tap ", 0) == 0 && ev.find(" ignored") == std::string::npos;
      const bool drop = ev == "step scene_20 placeBread";
      if (!liveTap && !drop) continue;
      ++actions;
      const bool heard = std::any_of(ear.starts.begin(), ear.starts.end(),
                                     [&](const auto& s) { return s.first == g.platformFrameOf[i]; });
      EXPECT_TRUE(heard) << ev << " at " << g.timeOf(i);
    }
    EXPECT_GE(actions, 3);
  }
}

// The sounds the bakery's controllers play by name are shipped.
TEST(BakeryChapter, EverySoundItPlaysIsThere) {
  for (const char* clip : bakery::kAllSounds) {
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(LOAF_SOURCE_ASSETS) / "sound" / clip))
        << clip;
  }
}

}  // namespace
}  // namespace loaf
