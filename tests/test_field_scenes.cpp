// The field scenes (2 to 7) as a child plays them: the real scene files, real taps, checked against the
// trace and the objects' state. Times are game seconds after the scene's start or after a tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"
#include "scene_rig.hpp"

namespace loaf {
namespace {

// Trace times have three decimals, so a difference of two of them is good to two thousandths.
constexpr double kTick = 2e-3;
// Half the width of the screen at 4:3, where everything that matters stays, and at 21:9, the widest.
constexpr float kHalf43 = 6.65f;
constexpr float kHalfWidest = 11.65f;

struct Field : testing::SceneRig {
  using SceneRig::SceneRig;

  float localX(const std::string& name) { return object(name).localPos.x; }
  float turn(const std::string& name) { return object(name).localRot.z; }
  bool playing(const std::string& name) { return object(name).emitter->playing; }

  // The time of the first line equal to `exact` from line `from` on, after `t0`; fails when there is none.
  double since(const std::string& exact, double t0, std::size_t from = 0) {
    const auto i = indexOf(exact, from);
    EXPECT_TRUE(i) << "no \"" << exact << "\"";
    return i ? timeOf(*i) - t0 : -1;
  }
  // Taps `name` and returns when the tap landed.
  double tap(const std::string& name) {
    const std::size_t from = lines.size();
    run("tap " + name);
    const auto i = indexOf("tap " + name, from);
    EXPECT_TRUE(i) << "the tap on " << name << " did not land";
    return i ? timeOf(*i) : now();
  }
};

// Plays the scene being shown as a child would: taps its one control whenever it is live, then the next
// button once it shows.
void playThrough(Field& g) {
  for (int guard = 0; guard < 60 * 60; ++guard) {
    if (g.enabled("nextButton")) {
      g.run("tap nextButton");
      return;
    }
    for (const char* control : {"truck_button", "water_button"}) {
      if (g.find(control).valid() && g.enabled(control)) g.run(std::string("tap ") + control);
    }
    g.frames(1);
  }
  ADD_FAILURE() << "scene " << g.e().currentScene() << " never showed its next button";
}

// --- Trucks --------------------------------------------------------------------------------------

struct TruckScene {
  int scene;
  const char* controller;
  std::vector<std::string> trucks;
  std::vector<double> x;
  int next;
};

const TruckScene kTruckScenes[] = {
    {2, "scene_3", {"truck_1", "truck_2", "truck_3", "truck_4"}, {8.5, -8.55, 8.55, -8.55}, 1},
    {3, "scene_4", {"truck_1", "truck_2", "truck_3"}, {8.68, -8.55, 7.78}, 4},
    {4, "scene_5", {"truck1", "truck2", "truck3"}, {7.87, -8.16, 7.87}, 5},
};

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

TEST(TruckScenes, EachTapDrivesTheNextTruckAndTheLastOneBringsTheNextButton) {
  for (const TruckScene& s : kTruckScenes) {
    SCOPED_TRACE("scene " + std::to_string(s.scene));
    Field g(s.scene);
    const double start = g.started();
    // The first moments: nothing to tap yet, and no hint.
    g.at(0.1);
    g.run("tap truck_button");
    EXPECT_TRUE(g.has("tap truck_button ignored"));
    EXPECT_EQ(g.alpha("hand"), 0);
    g.at(0.25);
    EXPECT_NEAR(g.since("button truck_button on", start), 0.2, kTick);
    EXPECT_EQ(g.alpha("hand"), 1);

    const int n = static_cast<int>(s.trucks.size());
    for (int k = 1; k <= n; ++k) {
      SCOPED_TRACE("truck " + std::to_string(k));
      const std::string truck = s.trucks[k - 1];
      const std::string spin = k % 2 ? "z=-1500" : "z=1500";
      const std::size_t from = g.lines.size();
      const double tap = g.tap("truck_button");
      EXPECT_EQ(g.alpha("hand"), 0);
      EXPECT_FALSE(g.enabled("truck_button"));
      for (const std::string tyre : {"back_tyre", "front_tyre"}) {
        EXPECT_TRUE(g.has("tween rotate " + tyre + std::to_string(k) + " " + spin +
                          " time=4.5 easetype=linear looptype=loop"));
      }
      EXPECT_TRUE(
          g.has("tween move " + truck + " x=" + num(s.x[k - 1]) + " time=4.5 easetype=linear islocal=true"));
      // A tap while the truck drives changes nothing.
      g.until(tap + 1);
      g.run("tap truck_button");
      EXPECT_TRUE(g.has("tap truck_button ignored"));

      if (k < n) {
        ASSERT_TRUE(g.waitFor("button truck_button on", 6));
        EXPECT_NEAR(g.since("button truck_button on", tap, from), 5.2, kTick);
        EXPECT_EQ(g.alpha("hand"), 1);
      } else {
        ASSERT_TRUE(g.waitFor("button nextButton on", 7));
        EXPECT_NEAR(g.since("particles.play taskparticles", tap, from), 4.5, kTick);
        EXPECT_NEAR(g.since("button nextButton on", tap, from), 6.5, kTick);
      }
      EXPECT_NEAR(g.since("sound.play truckSound", tap, from), 0, kTick);
      EXPECT_NEAR(g.since("sound.stop truckSound", tap, from), 4.5, kTick);
      EXPECT_NEAR(g.localX(truck), s.x[k - 1], 1e-4);
    }
    // Each accepted tap drove exactly one truck.
    for (std::size_t i = 0; i < s.trucks.size(); ++i) {
      EXPECT_EQ(g.count("tween move " + s.trucks[i] + " x=" + num(s.x[i]) +
                        " time=4.5 easetype=linear islocal=true"),
                1);
    }

    // Done: the button stays dead and the hint hidden, and every truck's tyres still spin.
    EXPECT_FALSE(g.enabled("truck_button"));
    EXPECT_EQ(g.alpha("hand"), 0);
    std::vector<float> before;
    for (int k = 1; k <= n; ++k) before.push_back(g.turn("back_tyre" + std::to_string(k)));
    g.frames(6);
    for (int k = 1; k <= n; ++k) EXPECT_NE(g.turn("back_tyre" + std::to_string(k)), before[k - 1]) << k;
    EXPECT_FALSE(g.enabled("truck_button"));
    EXPECT_FALSE(g.has("particles.play taskParticles"));

    g.run("tap nextButton\nwait 0.1");
    EXPECT_TRUE(g.has(std::string("step ") + s.controller + " nextButton"));
    EXPECT_TRUE(g.has("load " + std::to_string(s.next)));
  }
}

TEST(TruckScenes, OnlyTheFirstStartsTheVisitsToTheLoadingSceneAfresh) {
  const std::pair<int, int> cases[] = {{2, 0}, {3, 7}, {4, 7}};
  for (const auto& [scene, after] : cases) {
    SCOPED_TRACE("scene " + std::to_string(scene));
    Field g(scene);
    g.game().adCount = 7;
    g.started();
    EXPECT_EQ(g.game().adCount, after);
  }
}

// The trucks wait in full view at 4:3 and drive clear of even the widest screen; the hint points at the
// button.
TEST(TruckScenes, EveryTruckWaitsInViewAndDrivesClearOff) {
  for (const TruckScene& s : kTruckScenes) {
    SCOPED_TRACE("scene " + std::to_string(s.scene));
    Field g(s.scene);
    g.at(0.25);
    const Rect button = g.bounds("truck_button");
    const Vec3 fingertip = g.pos("hand");
    EXPECT_TRUE(fingertip.x > button.min.x && fingertip.x < button.max.x && fingertip.y > button.min.y &&
                fingertip.y < button.max.y);
    EXPECT_GE(button.max.x - button.min.x, 1.2f);
    const int n = static_cast<int>(s.trucks.size());
    for (int k = 1; k <= n; ++k) {
      for (const std::string tyre : {"back_tyre", "front_tyre"}) {
        const Rect r = g.bounds(tyre + std::to_string(k));
        EXPECT_GT(r.min.x, -kHalf43) << tyre << k;
        EXPECT_LT(r.max.x, kHalf43) << tyre << k;
      }
    }
    for (int k = 1; k <= n; ++k) {
      if (k > 1) {
        ASSERT_TRUE(g.waitFor("button truck_button on", 6));
      }
      g.run("tap truck_button");
    }
    ASSERT_TRUE(g.waitFor("button nextButton on", 7));
    for (int k = 1; k <= n; ++k) {
      // The truck's body reaches 1.9 either side of its tyres' middle.
      const float middle =
          (g.pos("back_tyre" + std::to_string(k)).x + g.pos("front_tyre" + std::to_string(k)).x) / 2;
      EXPECT_GT(std::fabs(middle) - 1.9f, kHalfWidest) << k;
    }
  }
}

// Every waiting truck stands whole inside the 4:3 area, and the two lanes lie apart, so that a truck
// passing on the near lane hides no more than the far trucks' wheels.
TEST(TruckScenes, TheWaitingTrucksStandWholeInViewAndTheLanesApart) {
  for (const TruckScene& s : kTruckScenes) {
    SCOPED_TRACE("scene " + std::to_string(s.scene));
    Field g(s.scene);
    g.at(0.25);
    std::vector<Rect> bodies;
    for (const std::string& truck : s.trucks) {
      const std::string body = g.object(truck).sprite ? truck : truck + "_body";
      const Rect r = g.bounds(body);
      EXPECT_GT(r.min.x, -kHalf43) << truck;
      EXPECT_LT(r.max.x, kHalf43) << truck;
      bodies.push_back(r);
    }
    for (std::size_t a = 0; a < bodies.size(); ++a) {
      for (std::size_t b = a + 1; b < bodies.size(); ++b) {
        // Odd and even trucks wait on different lanes.
        if ((b - a) % 2 == 0) continue;
        const float overlap =
            std::min(bodies[a].max.y, bodies[b].max.y) - std::max(bodies[a].min.y, bodies[b].min.y);
        EXPECT_LT(overlap, 0.3f) << s.trucks[a] << " and " << s.trucks[b];
      }
    }
  }
}

// --- Watering ------------------------------------------------------------------------------------

struct WateringScene {
  int scene;
  const char* controller;
  std::vector<std::string> roots;
  Vec3 from;
  Vec3 to;
  const char* grow;
  int next;
};

std::vector<std::string> names(const std::string& stem, int from, int to) {
  std::vector<std::string> n;
  for (int i = from; i <= to; ++i) n.push_back(stem + std::to_string(i));
  return n;
}

std::vector<std::string> seedlingRoots() {
  std::vector<std::string> n = names("root", 1, 15);
  n.insert(n.begin(), "root");
  return n;
}

const WateringScene kWateringScenes[] = {
    {5, "scene_6", seedlingRoots(), {1, 0, 0}, {1, 1, 0}, "y=1 time=4 easetype=linear islocal=true", 6},
    {6,
     "scene_7",
     names("b_root", 1, 12),
     {0.8f, 0.8f, 0},
     {1, 1, 0},
     "x=1 y=1 time=4 easetype=linear islocal=true",
     7},
};

struct Moment {
  std::string line;
  double at;  // after the tap
};

TEST(WateringScenes, OneTapWatersInThreePassesAndTheRootsGrow) {
  for (const WateringScene& s : kWateringScenes) {
    SCOPED_TRACE("scene " + std::to_string(s.scene));
    Field g(s.scene);
    const double start = g.started();
    EXPECT_FALSE(g.enabled("water_button"));
    EXPECT_EQ(g.alpha("hand"), 0);
    EXPECT_EQ(g.alpha("water"), 1);
    EXPECT_EQ(g.alpha("water_2"), 0);
    EXPECT_EQ(g.alpha("water3"), 0);
    for (const std::string& root : s.roots) EXPECT_EQ(g.scale(root), s.from) << root;
    g.at(0.1);
    g.run("tap water_button");
    EXPECT_TRUE(g.has("tap water_button ignored"));
    g.at(0.25);
    EXPECT_NEAR(g.since("button water_button on", start), 0.2, kTick);
    EXPECT_EQ(g.alpha("hand"), 1);

    const std::size_t from = g.lines.size();
    const double tap = g.tap("water_button");
    EXPECT_EQ(g.alpha("hand"), 0);
    // Which four emitters spray in the middle of each pass.
    const std::pair<double, int> passes[] = {{1.1, 1}, {3.3, 5}, {5.5, 9}};
    for (const auto& [when, first] : passes) {
      g.until(tap + when);
      for (int i = 1; i <= 12; ++i) {
        EXPECT_EQ(g.playing("waterParticles" + std::to_string(i)), i >= first && i < first + 4)
            << i << " at " << when;
      }
    }
    ASSERT_TRUE(g.waitFor("button nextButton on", 9));

    const Moment moments[] = {
        {"sound.play waterSound", 0},
        {"particles.play waterParticles1", 0},
        {"tween move water x=1.7 time=2 easetype=linear islocal=true", 0.1},
        {"particles.stop waterParticles4", 2.1},
        {"color water 1 1 1 0", 2.1},
        {"color water_2 1 1 1 1", 2.1},
        {"particles.play waterParticles8", 2.1},
        {"tween scale " + s.roots.back() + " " + s.grow, 2.2},
        {"tween move water_2 x=-2.54 time=2 easetype=linear islocal=true", 2.3},
        {"particles.stop waterParticles8", 4.3},
        {"color water_2 1 1 1 0", 4.3},
        {"color water3 1 1 1 1", 4.3},
        {"particles.play waterParticles12", 4.3},
        {"tween move water3 x=1.7 time=2 easetype=linear islocal=true", 4.5},
        {"particles.play taskparticles", 6.2},
        {"particles.stop waterParticles12", 6.3},
        {"sound.stop waterSound", 6.3},
        {"button nextButton on", 8.2},
    };
    for (const Moment& m : moments) EXPECT_NEAR(g.since(m.line, tap, from), m.at, kTick) << m.line;
    for (const std::string& root : s.roots) {
      EXPECT_EQ(g.count("tween scale " + root + " " + s.grow), 1) << root;
      EXPECT_EQ(g.scale(root), s.to) << root;
    }

    // The watering ran once; the can stays where its last pass ended.
    EXPECT_EQ(g.alpha("water"), 0);
    EXPECT_EQ(g.alpha("water_2"), 0);
    EXPECT_EQ(g.alpha("water3"), 1);
    EXPECT_NEAR(g.localX("water3"), 1.7, 1e-4);
    EXPECT_EQ(g.alpha("hand"), 0);
    g.run("tap water_button");
    EXPECT_EQ(g.count("tap water_button ignored"), 2);
    EXPECT_EQ(g.count("sound.play waterSound"), 1);
    EXPECT_FALSE(g.has("particles.play taskParticles"));

    g.run("tap nextButton\nwait 0.1");
    EXPECT_TRUE(g.has(std::string("step ") + s.controller + " nextButton"));
    EXPECT_TRUE(g.has("load " + std::to_string(s.next)));
  }
}

// The splashes of the three passes together reach every plant, and the hint points at the button.
TEST(WateringScenes, TheWaterReachesEveryPlant) {
  for (const WateringScene& s : kWateringScenes) {
    SCOPED_TRACE("scene " + std::to_string(s.scene));
    Field g(s.scene);
    g.at(0.25);
    const Rect button = g.bounds("water_button");
    const Vec3 fingertip = g.pos("hand");
    EXPECT_TRUE(fingertip.x > button.min.x && fingertip.x < button.max.x && fingertip.y > button.min.y &&
                fingertip.y < button.max.y);
    EXPECT_GE(button.max.x - button.min.x, 1.2f);

    float left = 100;
    float right = -100;
    g.run("tap water_button");
    for (int frame = 0; frame < 60 * 7; ++frame) {
      for (const char* splash : {"waterParticles3", "waterParticles7", "waterParticles11"}) {
        if (!g.playing(splash)) continue;
        left = std::min(left, g.pos(splash).x);
        right = std::max(right, g.pos(splash).x);
      }
      g.frames(1);
    }
    // A plant is watered when the splashes come within its root's half width (0.4) of it.
    for (const std::string& root : s.roots) {
      EXPECT_LE(left, g.pos(root).x + 0.4f) << root;
      EXPECT_GE(right, g.pos(root).x - 0.4f) << root;
      EXPECT_GT(g.pos(root).x, -kHalf43) << root;
      EXPECT_LT(g.pos(root).x, kHalf43) << root;
    }
  }
}

// --- Wheat ---------------------------------------------------------------------------------------

TEST(WheatScene, TheWheatGrowsByItselfAndTheNextButtonShowsAfterSixSeconds) {
  Field g(7);
  const double start = g.started();
  std::vector<std::string> stalks = names("wheat_", 1, 12);
  // Laid out small, so the growth shows.
  for (const std::string& stalk : stalks) {
    EXPECT_LT(g.scale(stalk).x, 1) << stalk;
    EXPECT_LT(g.scale(stalk).y, 1) << stalk;
  }
  ASSERT_TRUE(g.waitFor("button nextButton on", 7));
  for (const std::string& stalk : stalks) {
    EXPECT_NEAR(g.since("tween scale " + stalk + " x=1 y=1 time=4 easetype=linear islocal=true", start), 0.2,
                kTick);
    EXPECT_FLOAT_EQ(g.scale(stalk).x, 1) << stalk;
    EXPECT_FLOAT_EQ(g.scale(stalk).y, 1) << stalk;
  }
  EXPECT_NEAR(g.since("particles.play taskparticles", start), 4.2, kTick);
  EXPECT_NEAR(g.since("button nextButton on", start), 6.2, kTick);
  EXPECT_FALSE(g.has("particles.play taskParticles"));
  g.run("tap nextButton\nwait 0.1");
  EXPECT_TRUE(g.has("step scene_8 nextButton"));
  EXPECT_TRUE(g.has("load 8"));
}

// --- In view on every screen ----------------------------------------------------------------------

// The banner's strip along the top while it can show: the camera's 10 units less 1.1.
constexpr float kUnderBanner = 3.9f;

// What a scene of this chapter (and the title, loading and end scenes around it) shows.
struct Shown {
  int scene;
  double end;                       // seconds after the start with nothing left to happen, for scenes
                                    // without a next button
  std::vector<std::string> actors;  // what the child must see at the end
};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<Shown>& shownScenes() {
  static const std::vector<Shown> scenes{
      {0, 1.1, {"title", "play", "rate_us", "privacy", "sun", "bird1", "bird2"}},
      {1,
       4.4,
       {"truck", "seedling1", "seedling2", "seedling3", "loadingText", "dot1", "dot2", "dot3", "sun"}},
      {2, 0, {"nextButton", "truck_button", "sun", "bird"}},
      {3, 0, {"nextButton", "truck_button", "sun", "bird1", "bird2"}},
      {4, 0, {"nextButton", "truck_button", "sun", "bird"}},
      {5, 0, with(seedlingRoots(), {"nextButton", "water_button", "water3", "sun", "bird"})},
      {6, 0,
       with(with(names("b_root", 1, 12), names("sprout", 1, 12)),
            {"nextButton", "water_button", "water3", "sun", "cloud", "bird1", "bird2"})},
      {7, 0, with(names("wheat_", 1, 12), {"nextButton", "sun", "bird1", "bird2"})},
      {20, 6.5, {"truck", "tyre1", "tyre2", "btnHome", "btnReload"}},
  };
  return scenes;
}

bool visible(Field& g, SceneObject o) {
  const Object* obj = g.e().world().get(o);
  return obj && g.e().world().activeInHierarchy(o) &&
         ((obj->sprite && obj->sprite->color.a > 0) || (obj->text && obj->text->color.a > 0));
}

// Plays the scene to its end, calling `look` every frame.
template <class Look>
void playWatching(Field& g, const Shown& s, Look look) {
  g.started();
  if (s.end > 0) {
    for (int guard = 0; g.now() < g.started() + s.end && guard < 60 * 60; ++guard) {
      look();
      g.frames(1);
    }
    return;
  }
  for (int guard = 0; !g.enabled("nextButton") && guard < 60 * 60; ++guard) {
    look();
    for (const char* control : {"truck_button", "water_button"}) {
      if (g.find(control).valid() && g.enabled(control)) g.run(std::string("tap ") + control);
    }
    g.frames(1);
  }
  ASSERT_TRUE(g.enabled("nextButton"));
}

// Scenes 0 to 7 play under the banner: nothing live, no hint, no burst's start and nothing the child
// watches in the sky lies in its strip at any moment. (The end scene has no banner.)
TEST(InView, NothingThatMattersLiesUnderTheBannersStrip) {
  for (const Shown& s : shownScenes()) {
    if (s.scene > 7) continue;
    SCOPED_TRACE("scene " + std::to_string(s.scene));
    Field g(s.scene);
    std::vector<std::string> faults;
    auto note = [&](const std::string& what) {
      if (std::find(faults.begin(), faults.end(), what) == faults.end()) faults.push_back(what);
    };
    playWatching(g, s, [&] {
      for (SceneObject o : g.e().world().all()) {
        const Object& obj = *g.e().world().get(o);
        if (obj.ui || !g.e().world().activeInHierarchy(o)) continue;
        const std::string& n = obj.name;
        const bool live = obj.button && obj.button->enabled && visible(g, o);
        const bool held = obj.collider && obj.collider->enabled;
        const bool watched =
            n == "hand" || n.rfind("sun", 0) == 0 || n.rfind("bird", 0) == 0 || n.rfind("cloud", 0) == 0;
        if ((live || held || (watched && visible(g, o))) && g.bounds(n).max.y > kUnderBanner) note(n);
        if (obj.emitter && obj.emitter->playing &&
            g.pos(n).y + obj.emitter->desc.areaHeight / 2 > kUnderBanner) {
          note(n + " (its burst)");
        }
      }
    });
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  }
}

struct Shape {
  int width, height;
};

// Whatever the screen's shape, what the child must see ends inside the 4:3 area, on screen.
TEST(InView, EveryActorEndsInsideTheNarrowestScreenOnEveryShape) {
  for (const Shape shape : {Shape{1024, 768}, Shape{1280, 720}, Shape{1680, 720}}) {
    for (const Shown& s : shownScenes()) {
      SCOPED_TRACE("scene " + std::to_string(s.scene) + " at " + std::to_string(shape.width) + "x" +
                   std::to_string(shape.height));
      Field g(s.scene);
      g.e().setViewport(shape.width, shape.height);
      playWatching(g, s, [] {});
      for (const std::string& actor : s.actors) {
        const Rect r = g.bounds(actor);
        EXPECT_TRUE(visible(g, g.find(actor))) << actor;
        EXPECT_TRUE(r.min.x >= -kHalf43 && r.max.x <= kHalf43 && r.min.y >= -5 && r.max.y <= 5)
            << actor << " " << r.min.x << ".." << r.max.x << ", " << r.min.y << ".." << r.max.y;
        const Vec3 a = g.e().worldToScreen(r.min);
        const Vec3 b = g.e().worldToScreen(r.max);
        EXPECT_TRUE(a.x >= 0 && b.x <= static_cast<float>(shape.width) && b.y >= 0 &&
                    a.y <= static_cast<float>(shape.height))
            << actor << " off the screen";
      }
    }
  }
}

// --- Toys --------------------------------------------------------------------------------------

// A tap on what lies around the task answers at once, in the middle of the scene's script, and leaves
// the control alone: one of each kind of toy the chapter places, where a child would find it.
TEST(FieldToys, WhatLiesAroundTheTaskAnswersATap) {
  struct Case {
    int scene;
    double at;
    const char* toy;
  };
  const Case cases[] = {
      {0, 1.2, "sun"},
      {1, 1.0, "windmillSails"},
      {2, 0.5, "scarecrow"},
      {2, 0.5, "mole1"},
      {2, 0.5, "truck_1"},
      {3, 0.5, "barn"},
      {3, 0.5, "hen1"},
      {3, 0.5, "hay"},
      {4, 0.5, "worm2"},
      {4, 0.5, "truck2"},
      {5, 0.5, "sprout5"},
      {5, 0.5, "water"},
      {6, 0.5, "sprout6"},
      {7, 5.0, "wheat_6"},
      {7, 1.0, "cloud2"},
      {20, 6.5, "street_bakery"},
      {20, 6.5, "street_house3"},
      {20, 6.5, "truck"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("scene " + std::to_string(c.scene) + ", " + c.toy);
    Field g(c.scene);
    g.at(c.at);
    const std::size_t from = g.lines.size();
    g.run(std::string("tap ") + c.toy + "\nwait 0.1");
    EXPECT_TRUE(g.indexOf(std::string("toy ") + c.toy, from));
    EXPECT_FALSE(g.anyStartingWith("step ", from)) << "a toy's tap reached a control";
  }
}

// --- The chapter ---------------------------------------------------------------------------------

TEST(FieldScenes, FromTheTitleThroughTheLoadingSceneAndTheWholeFieldToTheMill) {
  Field g(0);
  g.at(0.6);
  g.run("tap play");
  const int path[] = {2, 1, 3, 4, 5, 6, 7};
  for (int scene : path) {
    SCOPED_TRACE("scene " + std::to_string(scene));
    for (int guard = 0; g.e().currentScene() != scene && guard < 600; ++guard) g.frames(1);
    ASSERT_EQ(g.e().currentScene(), scene);
    g.started();
    if (scene != 1) playThrough(g);
  }
  g.run("wait 0.1");
  EXPECT_TRUE(g.has("load 8"));
  // The loading scene was reached once, from the first truck scene, and opened the second.
  EXPECT_EQ(g.count("load 1"), 1);
  EXPECT_EQ(g.game().adCount, 1);
}

}  // namespace
}  // namespace loaf
