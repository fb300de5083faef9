/*
 * Runs the tween engine frame by frame against a fake world and checks the values it writes and
 * the steps it reports. A test files requests through Rig, which stamps them with the current
 * frame; step() then advances the frame and calls update, which reads start values from FakeHost,
 * writes new ones back and calls complete when a run ends. The order matters: a request takes
 * effect on an update of a later frame, so a test can still change the world between request and
 * step. Request parsing, comparison and printing are tested on their own, without a host.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/tween.hpp"

namespace loaf {
namespace {

// The indices must differ, because the fake host tells objects apart by index alone.
constexpr SceneObject kA{1, 0};
constexpr SceneObject kB{2, 0};
constexpr SceneObject kC{3, 0};
constexpr SceneObject kController{9, 0};

// A world of bare values: positions and angles in world and local coordinates, and one local scale
// that scale and shake tweens share.
class FakeHost : public TweenHost {
 public:
  // The frame is the host's own copy, which Rig sets before each update, so tests can compare the
  // exact frame on which a run ended.
  struct Completion {
    SceneObject target;
    std::string step;
    std::int64_t frame;
  };

  // A test kills an object by putting its index in the dead set; its stored values stay readable.
  bool alive(SceneObject obj) const override { return obj.valid() && !dead.contains(obj.index); }
  // A slot nobody has set reads as zero, and that includes scale. Tests that need a natural size
  // of 1 must set it first.
  Vec3 read(SceneObject obj, TweenKind kind, bool local) const override {
    auto it = values.find(slot(obj, kind, local));
    return it == values.end() ? Vec3{} : it->second;
  }
  // Counts writes per object. set() leaves the count alone, so a count of 0 means the tween system
  // has not touched the object.
  void write(SceneObject obj, TweenKind kind, bool local, const Vec3& value) override {
    values[slot(obj, kind, local)] = value;
    ++writes[obj.index];
  }
  // Records the completion before calling the hook, so the record stands even if the hook stops or
  // clears tweens. The hook runs inside TweenSystem::update and may call back into the system.
  void complete(SceneObject target, const std::string& step) override {
    completions.push_back({target, step, frame});
    if (onComplete) onComplete(target, step);
  }
  // Deals out the listed numbers in turn and starts over at the end, which makes shakes
  // repeatable. The list must not be empty, since its size is the divisor.
  float random01() override { return randoms[randomCalls++ % randoms.size()]; }

  void set(SceneObject obj, TweenKind kind, Vec3 v, bool local = false) {
    values[slot(obj, kind, local)] = v;
  }
  std::vector<std::int64_t> completionFrames(const std::string& step) const {
    std::vector<std::int64_t> out;
    for (const Completion& c : completions) {
      if (c.step == step) out.push_back(c.frame);
    }
    return out;
  }

  std::set<std::uint32_t> dead;
  std::map<std::uint32_t, int> writes;
  std::vector<Completion> completions;
  std::function<void(SceneObject, const std::string&)> onComplete;
  std::vector<float> randoms{0.5f};
  std::size_t randomCalls = 0;
  std::int64_t frame = 0;

 private:
  using Slot = std::tuple<std::uint32_t, int, bool>;
  // Scale and shake land in the same slot whatever the local flag says: a shake with local false
  // is stored as scale, local true. For move and rotate, world and local are two independent
  // slots, and writing one does not change the other.
  static Slot slot(SceneObject obj, TweenKind kind, bool local) {
    const bool isScale = kind == TweenKind::scale || kind == TweenKind::shake;
    return {obj.index, static_cast<int>(isScale ? TweenKind::scale : kind), isScale || local};
  }
  std::map<Slot, Vec3> values;
};

// The frame loop: requests are filed during the current frame, step() runs the following ones.
struct Rig {
  // The frame count starts at 0 and the first step runs frame 1. A one-second tween requested
  // before any step therefore ends on frame 60 at 60 fps, and many expected frame numbers below
  // rest on this.
  FakeHost host;
  TweenSystem tweens;
  std::int64_t frame = 0;
  int fps = 60;

  void request(SceneObject obj, TweenKind kind, TweenRequest req) {
    tweens.request(obj, kind, std::move(req), frame);
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      ++frame;
      // Must come before update, because completions reported during the update are stamped with
      // this value.
      host.frame = frame;
      tweens.update(host, frame, fps);
    }
  }
  Vec3 pos(SceneObject obj) const { return host.read(obj, TweenKind::move, false); }
  Vec3 angles(SceneObject obj) const { return host.read(obj, TweenKind::rotate, false); }
  Vec3 scale(SceneObject obj) const { return host.read(obj, TweenKind::scale, true); }
};

// From angle 0 the target -1500 is shifted by one turn to -1140. At 200 degrees a second that
// takes 5.7 s, or 342 frames at 60 fps, the number several tests below rely on.
TweenRequest wheelTurn() {
  return {{"z", -1500}, {"speed", 200}, {"easetype", EaseCurve::linear}, {"looptype", LoopMode::loop}};
}

// ---------------------------------------------------------------------------------------------------
// Requests

TEST(TweenRequest, AbsentKeysGiveTheDefaults) {
  const TweenRequest r;
  EXPECT_EQ(r.time(), 1.0);
  EXPECT_EQ(r.speed(), std::nullopt);
  EXPECT_EQ(r.easeType(), EaseCurve::easeOutExpo);
  EXPECT_EQ(r.loopType(), LoopMode::none);
  EXPECT_FALSE(r.isLocal());
  EXPECT_EQ(r.onComplete(), "");
  EXPECT_EQ(r.onCompleteTarget(), std::nullopt);
  EXPECT_EQ(r.number("x"), std::nullopt);
  EXPECT_EQ(r.vector("position"), std::nullopt);
}

TEST(TweenRequest, EachKeyReadsItsOwnTypeAndAnyOtherAsAbsent) {
  const TweenRequest good{{"time", 0.5},
                          {"speed", 200},
                          {"easetype", EaseCurve::easeInBounce},
                          {"looptype", LoopMode::pingPong},
                          {"islocal", true},
                          {"oncomplete", "pauseWheels"},
                          {"oncompletetarget", kController},
                          {"x", 3},
                          {"position", Vec3{1, 2, 3}}};
  EXPECT_EQ(good.time(), 0.5);
  EXPECT_EQ(good.speed(), 200.0);
  EXPECT_EQ(good.easeType(), EaseCurve::easeInBounce);
  EXPECT_EQ(good.loopType(), LoopMode::pingPong);
  EXPECT_TRUE(good.isLocal());
  EXPECT_EQ(good.onComplete(), "pauseWheels");
  EXPECT_EQ(good.onCompleteTarget(), kController);
  EXPECT_EQ(good.number("x"), 3.0f);
  EXPECT_EQ(good.vector("position"), (Vec3{1, 2, 3}));

  // Each key holds a value of the wrong type or, for speed, one that cannot be used. None is
  // converted: the text "3" is not a number, the number 1 is not true, and 21 is not an ease
  // curve.
  const TweenRequest bad{{"time", "slow"},     {"speed", 0},    {"easetype", 21},
                         {"looptype", "loop"}, {"islocal", 1},  {"oncomplete", 3},
                         {"x", "3"},           {"position", 4}, {"oncompletetarget", "scene_9"}};
  EXPECT_EQ(bad.time(), 1.0);
  EXPECT_EQ(bad.speed(), std::nullopt);
  EXPECT_EQ(bad.easeType(), EaseCurve::easeOutExpo);
  EXPECT_EQ(bad.loopType(), LoopMode::none);
  EXPECT_FALSE(bad.isLocal());
  EXPECT_EQ(bad.onComplete(), "");
  EXPECT_EQ(bad.onCompleteTarget(), std::nullopt);
  EXPECT_EQ(bad.number("x"), std::nullopt);
  EXPECT_EQ(bad.vector("position"), std::nullopt);

  // A negative speed counts as absent, like zero, and a curve value outside the known ones falls
  // back to the default curve.
  EXPECT_EQ((TweenRequest{{"speed", -200}}).speed(), std::nullopt);
  EXPECT_EQ((TweenRequest{{"easetype", static_cast<EaseCurve>(40)}}).easeType(), EaseCurve::easeOutExpo);
}

// Setting a key again changes its value but keeps its place in the order. The initializer list
// follows the same rule, so a key given twice makes one entry holding the later value.
TEST(TweenRequest, SetOverwritesAKeyWhereItIs) {
  TweenRequest r{{"easetype", EaseCurve::linear}, {"x", 1}};
  r.set("easetype", EaseCurve::easeInBounce);
  r.set("x", 2.5);
  ASSERT_EQ(r.entries().size(), 2u);
  EXPECT_EQ(r.entries()[0].first, "easetype");
  EXPECT_EQ(r.entries()[1].first, "x");
  EXPECT_EQ(r.easeType(), EaseCurve::easeInBounce);
  EXPECT_EQ(r.number("x"), 2.5f);

  const TweenRequest twice{{"time", 1}, {"time", 3}};
  ASSERT_EQ(twice.entries().size(), 1u);
  EXPECT_EQ(twice.time(), 3.0);
}

// The whole number 200 equals 200.0, but an explicit islocal=false differs from leaving the key
// out, although both read as false. Comparing in both directions catches a check that would accept
// a request whose keys are merely a subset of the other's.
TEST(TweenRequest, SameAsIgnoresOrderButNotValues) {
  const TweenRequest base = wheelTurn();
  struct Case {
    TweenRequest other;
    bool same;
  };
  const Case cases[] = {
      {wheelTurn(), true},
      {{{"looptype", LoopMode::loop}, {"speed", 200.0}, {"z", -1500}, {"easetype", EaseCurve::linear}}, true},
      {{{"z", -1500}, {"speed", 200}, {"easetype", EaseCurve::linear}}, false},
      {{{"z", -1500}, {"speed", 200}, {"easetype", EaseCurve::linear}, {"looptype", LoopMode::pingPong}},
       false},
      {{{"z", -1500}, {"speed", 201}, {"easetype", EaseCurve::linear}, {"looptype", LoopMode::loop}}, false},
      {{{"z", -1500},
        {"speed", 200},
        {"easetype", EaseCurve::linear},
        {"looptype", LoopMode::loop},
        {"islocal", false}},
       false},
  };
  for (const Case& c : cases) {
    // None of these requests holds an object, so no function for naming objects is needed.
    SCOPED_TRACE(c.other.describe(nullptr));
    EXPECT_EQ(base.sameAs(c.other), c.same);
    EXPECT_EQ(c.other.sameAs(base), c.same);
  }
}

TEST(TweenRequest, DescribeListsTheKeysInRequestOrder) {
  // The float 0.015f must print as 0.015, without the extra digits that widening it to double
  // would bring out.
  const TweenRequest r{
      {"x", 3.53}, {"y", 0.015f}, {"time", 0.5}, {"easetype", EaseCurve::linear}, {"islocal", true}};
  EXPECT_EQ(r.describe(nullptr), "x=3.53 y=0.015 time=0.5 easetype=linear islocal=true");

  // Covers the awkward values: negative zero prints as 0, a million as 1e+06, and an object goes
  // through the naming function.
  const TweenRequest more{{"position", Vec3{1.5f, -2, 0}},
                          {"looptype", LoopMode::pingPong},
                          {"oncomplete", "pauseWheels"},
                          {"oncompletetarget", kController},
                          {"z", -0.0},
                          {"speed", 1e6}};
  const auto nameOf = [](SceneObject o) {
    return o == kController ? std::string("scene_11") : std::string("?");
  };
  EXPECT_EQ(more.describe(nameOf),
            "position=1.5,-2,0 looptype=pingPong oncomplete=pauseWheels oncompletetarget=scene_11 z=0 "
            "speed=1e+06");
  EXPECT_EQ(TweenRequest().describe(nameOf), "");
}

// A typed request becomes the engine's with its given fields in the fields' order, whatever order the
// kinds' own fields come in, and with the completion under its step's name.
TEST(TypedTween, GivesTheEngineItsFieldsInOrder) {
  struct Case {
    TweenRequest req;
    const char* says;
  };
  const auto nameOf = [](SceneObject o) {
    return o == kController ? std::string("scene_9") : std::string("?");
  };
  // A field left unset gives no key at all, so an empty MoveTween describes as an empty string. An
  // empty step name likewise leaves out oncomplete.
  const Case cases[] = {
      {engineRequest(MoveTween{}, ""), ""},
      {engineRequest(MoveTween{.x = -2.25, .time = 3, .ease = EaseCurve::linear}, ""),
       "x=-2.25 time=3 easetype=linear"},
      {engineRequest(MoveTween{.y = 0.015,
                               .position = Vec3{1, 2, 0},
                               .speed = 4,
                               .loop = LoopMode::loop,
                               .local = true,
                               .oncompletetarget = kController},
                     "placeStack"),
       "y=0.015 position=1,2,0 speed=4 looptype=loop islocal=true oncomplete=placeStack "
       "oncompletetarget=scene_9"},
      {engineRequest(RotateTween{.z = -1500, .speed = 200, .ease = EaseCurve::linear, .loop = LoopMode::loop},
                     ""),
       "z=-1500 speed=200 easetype=linear looptype=loop"},
      {engineRequest(ScaleTween{.x = 1, .y = 1, .time = 4, .ease = EaseCurve::linear, .local = true}, ""),
       "x=1 y=1 time=4 easetype=linear islocal=true"},
      {engineRequest(ScaleTween{.scale = Vec3{1.06f, 1.06f, 0}, .time = 0.5}, "pulse"),
       "scale=1.06,1.06,0 time=0.5 oncomplete=pulse"},
      {engineRequest(
           ShakeTween{.x = 0.01, .y = 0.01, .time = 0.1, .ease = EaseCurve::linear, .loop = LoopMode::loop},
           ""),
       "x=0.01 y=0.01 time=0.1 easetype=linear looptype=loop"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.req.describe(nameOf), c.says);
}

TEST(TweenNames, LoopModesAndKinds) {
  EXPECT_EQ(loopName(LoopMode::none), "none");
  EXPECT_EQ(loopName(LoopMode::loop), "loop");
  EXPECT_EQ(loopName(LoopMode::pingPong), "pingPong");
  EXPECT_EQ(tweenKindName(TweenKind::move), "move");
  EXPECT_EQ(tweenKindName(TweenKind::rotate), "rotate");
  EXPECT_EQ(tweenKindName(TweenKind::scale), "scale");
  EXPECT_EQ(tweenKindName(TweenKind::shake), "shake");
}

// ---------------------------------------------------------------------------------------------------
// Timing

TEST(Tween, RunLastsWholeFramesAndEndsExactlyOnTheTarget) {
  // A run takes time times fps, rounded up, and at least one frame: 0.7 s at 50 fps is 35, and
  // 1/120 s at 60 fps is half a frame, so 1. Zero and negative times also take one frame.
  struct Case {
    int fps;
    double time;
    std::int64_t frames;
  };
  const Case cases[] = {
      {60, 1.0, 60}, {30, 0.5, 15}, {60, 0.1, 6},       {50, 0.7, 35},     {60, 0.25, 15},
      {60, 0.0, 1},  {60, -2.0, 1}, {60, 1.0 / 120, 1}, {60, 0.1 * 3, 18},  // a computed time a hair over 0.3
                                                                            // s still ends on frame 18
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fps) + " fps, " + std::to_string(c.time) + " s");
    Rig rig;
    rig.fps = c.fps;
    // Starts away from frame 0, so the length must be counted from the frame of the request and
    // not from the start of the clock.
    rig.step(10);
    rig.host.set(kA, TweenKind::move, {1, 0, 0});
    rig.request(
        kA, TweenKind::move,
        {{"x", 7.3}, {"time", c.time}, {"easetype", EaseCurve::easeInOutSine}, {"oncomplete", "done"}});
    EXPECT_EQ(rig.pos(kA).x, 1.0f);  // a request moves nothing by itself
    // The limit of 1000 frames ends the loop if no completion ever comes; the frame check below
    // then fails instead of the test hanging.
    while (rig.host.completions.empty() && rig.frame < 1000) {
      rig.step();
      if (rig.host.completions.empty()) {
        // easeInOutSine does not overshoot, so before the last frame x has to be short of the
        // target.
        EXPECT_LT(rig.pos(kA).x, 7.3f);
      }
    }
    EXPECT_EQ(rig.frame - 10, c.frames);
    EXPECT_EQ(rig.pos(kA), (Vec3{7.3f, 0, 0}));
    EXPECT_EQ(rig.tweens.size(), 0u);
    EXPECT_FALSE(rig.tweens.hasTweens(kA));
  }
}

// Uses the host and system directly, because Rig moves to the next frame before it updates and so
// cannot run an update for the request's own frame. The linear move of 6 units in 60 frames covers
// 0.1 on its first one.
TEST(Tween, RequestWaitsForAnUpdateOfALaterFrame) {
  FakeHost host;
  TweenSystem tweens;
  tweens.request(kA, TweenKind::move, {{"x", 6}, {"time", 1}, {"easetype", EaseCurve::linear}}, 5);
  tweens.update(host, 5, 60);  // the update of the frame in which it was requested
  EXPECT_EQ(host.writes[kA.index], 0);
  tweens.update(host, 6, 60);
  EXPECT_NEAR(host.read(kA, TweenKind::move, false).x, 0.1, 1e-6);
}

TEST(Tween, EachFrameFollowsTheCurve) {
  Rig rig;
  rig.host.set(kA, TweenKind::move, {2, 0, 0});
  rig.request(kA, TweenKind::move, {{"x", 12}});  // easeOutExpo by default, 1 s
  // Stops at frame 59 because this checks the curve itself; landing on the exact target is covered
  // by the test of run lengths.
  for (int k = 1; k < 60; ++k) {
    rig.step();
    EXPECT_NEAR(rig.pos(kA).x, 2.0 + 10.0 * ease(EaseCurve::easeOutExpo, k / 60.0), 1e-5) << k;
  }
}

TEST(Tween, StartValuesAreTakenWhenTheTweenBeginsNotWhenRequested) {
  Rig rig;
  rig.host.set(kA, TweenKind::move, {1, 2, 3});
  rig.request(kA, TweenKind::move, {{"x", 5}, {"time", 1}, {"easetype", EaseCurve::linear}});
  // The tween must start from 2, not 1: its first frame gives 2 + 3/60 = 2.05. Axes without a key
  // take this later position too, so y and z stay at 7 and 8.
  rig.host.set(kA, TweenKind::move, {2, 7, 8});  // something else moves it later in the same frame
  rig.step();
  EXPECT_NEAR(rig.pos(kA).x, 2.0 + 3.0 / 60.0, 1e-6);
  EXPECT_EQ(rig.pos(kA).y, 7.0f);
  EXPECT_EQ(rig.pos(kA).z, 8.0f);
  rig.step(59);
  EXPECT_EQ(rig.pos(kA), (Vec3{5, 7, 8}));
}

// The vector wins whether it comes before the axis key, as with position and x, or after it, as
// with y and scale.
TEST(Tween, WholeVectorsOverrideTheAxisKeys) {
  Rig rig;
  rig.host.set(kA, TweenKind::move, {0, 0, 0});
  rig.host.set(kA, TweenKind::scale, {1, 1, 1});
  rig.request(kA, TweenKind::move, {{"position", Vec3{1, 2, 3}}, {"x", 9}, {"time", 0.5}});
  rig.request(kA, TweenKind::scale, {{"y", 5}, {"scale", Vec3{2, 2, 0.5f}}, {"time", 0.5}});
  rig.step(30);
  EXPECT_EQ(rig.pos(kA), (Vec3{1, 2, 3}));
  EXPECT_EQ(rig.scale(kA), (Vec3{2, 2, 0.5f}));
}

TEST(Tween, MoveAndRotateChooseCoordinatesScaleIsAlwaysLocal) {
  Rig rig;
  // World and local start out different, so a tween that read or wrote the wrong one would show.
  // The local move changes y from 1 to 4 and leaves the world position at 10, 10.
  rig.host.set(kA, TweenKind::move, {10, 10, 0}, false);
  rig.host.set(kA, TweenKind::move, {1, 1, 0}, true);
  rig.host.set(kA, TweenKind::rotate, {0, 0, 30}, false);
  rig.host.set(kA, TweenKind::rotate, {0, 0, 5}, true);
  rig.host.set(kA, TweenKind::scale, {1, 1, 1});
  rig.request(kA, TweenKind::move, {{"y", 4}, {"islocal", true}, {"time", 0.5}});
  rig.request(kA, TweenKind::rotate, {{"z", 90}, {"time", 0.5}});
  rig.request(kA, TweenKind::scale, {{"x", 2}, {"islocal", false}, {"time", 0.5}});
  rig.step(30);
  EXPECT_EQ(rig.host.read(kA, TweenKind::move, true), (Vec3{1, 4, 0}));
  EXPECT_EQ(rig.host.read(kA, TweenKind::move, false), (Vec3{10, 10, 0}));
  EXPECT_EQ(rig.host.read(kA, TweenKind::rotate, false), (Vec3{0, 0, 90}));
  EXPECT_EQ(rig.host.read(kA, TweenKind::rotate, true), (Vec3{0, 0, 5}));
  EXPECT_EQ(rig.scale(kA), (Vec3{2, 1, 1}));
}

TEST(Tween, SpeedWinsOverTimeAndGivesDistanceOverSpeed) {
  struct Case {
    const char* name;
    TweenKind kind;
    Vec3 start;
    TweenRequest req;
    std::int64_t frames;
  };
  // Distance is measured over the whole vector: 3 and 4 give 5 units, so 1 s at speed 5, and the
  // time of 10 is ignored. Rocking covers 10 degrees at 45 a second, 0.222 s or 13.3 frames,
  // rounded up to 14. With no distance to cover, the run still takes its one frame.
  const Case cases[] = {
      {"move 5 units at 5/s",
       TweenKind::move,
       {0, 0, 0},
       {{"x", 3}, {"y", 4}, {"speed", 5}, {"time", 10}},
       60},
      {"scale by 2 at 1/s", TweenKind::scale, {1, 1, 1}, {{"time", 0.1}, {"z", 3}, {"speed", 1}}, 120},
      {"wheel: shifted target", TweenKind::rotate, {0, 0, 0}, {{"z", -1500}, {"speed", 200}}, 342},
      {"rocking: 10 degrees at 45/s", TweenKind::rotate, {0, 0, 5}, {{"z", -5}, {"speed", 45}}, 14},
      {"no distance", TweenKind::move, {1, 1, 1}, {{"x", 1}, {"speed", 3}}, 1},
      {"zero speed leaves it to time",
       TweenKind::move,
       {0, 0, 0},
       {{"x", 1}, {"speed", 0}, {"time", 0.5}},
       30},
      {"shake ignores speed", TweenKind::shake, {1, 1, 1}, {{"x", 1}, {"speed", 100}, {"time", 0.5}}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.host.set(kA, c.kind, c.start);
    TweenRequest req = c.req;
    // The completion is what ends the loop below. Counting starts at frame 0, so the frame it
    // arrives on is the length of the run.
    req.set("oncomplete", "done");
    rig.request(kA, c.kind, req);
    while (rig.host.completions.empty() && rig.frame < 1000) rig.step();
    EXPECT_EQ(rig.frame, c.frames);
  }
}

// When target and start are more than 180 degrees apart, the target moves by 360 towards the
// start, once and no more. From 90 to -100 the difference is -190, so the end is 260; from 0,
// -1500 becomes -1140 and is still several turns away. A difference of exactly 180 is left alone.
TEST(Tween, RotateTargetsAreShiftedOnceTowardsTheShortWay) {
  struct Case {
    float start;
    float target;
    float end;
  };
  const Case cases[] = {
      {0, -1500, -1140}, {5, -15000, -14640}, {0, 190, -170}, {10, 200, -160},
      {10, 190, 190},    {0, 181, -179},      {0, 180, 180},  {0, -180, -180},
      {90, -100, 260},   {-170, 170, -190},   {350, 10, 370},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " -> " + std::to_string(c.target));
    Rig rig;
    // Tweens x and z alike and leaves y without a key, so y must hold its 20.
    rig.host.set(kA, TweenKind::rotate, {c.start, 20, c.start});
    rig.request(kA, TweenKind::rotate, {{"x", c.target}, {"z", c.target}, {"time", 0.1}});
    rig.step(6);
    EXPECT_EQ(rig.angles(kA), (Vec3{c.end, 20, c.end}));
  }
}

// ---------------------------------------------------------------------------------------------------
// Loops

TEST(Tween, LoopingWheelCompletesEveryRunOnTheSameFrameCount) {
  for (int fps : {60, 30, 24}) {
    SCOPED_TRACE(std::to_string(fps) + " fps");
    Rig rig;
    rig.fps = fps;
    // Gives 342 frames at 60 fps, 171 at 30, and 137 at 24, where 5.7 * 24 = 136.8 is rounded up.
    const std::int64_t run = static_cast<std::int64_t>(std::ceil(5.7 * fps));
    TweenRequest req = wheelTurn();
    req.set("oncomplete", "turned");
    rig.request(kA, TweenKind::rotate, req);
    rig.step(static_cast<int>(run));
    EXPECT_EQ(rig.angles(kA).z, -1140.0f);  // the end of the run, exactly
    rig.step();                             // and back to the start for the next one
    // The next run starts afresh from angle 0, one frame in. The part of a frame gained by
    // rounding up at 24 fps is not carried over, which is why the completions below fall on exact
    // multiples of the run.
    EXPECT_NEAR(rig.angles(kA).z, -200.0 / fps, 1e-3);
    // One frame of the second run has already been played, so this brings the total to four full
    // runs.
    rig.step(static_cast<int>(3 * run - 1));
    EXPECT_EQ(rig.host.completionFrames("turned"),
              (std::vector<std::int64_t>{run, 2 * run, 3 * run, 4 * run}));
    EXPECT_EQ(rig.angles(kA).z, -1140.0f);
    EXPECT_TRUE(rig.tweens.hasTweens(kA));
  }
}

// The way back mirrors the way out frame for frame: frame 10 of the return equals frame 20 of the
// outward run. Easing afresh from the far end would give different values with these two curves,
// as they are not symmetrical.
TEST(Tween, PingPongPlaysTheSameCourseBackwardsInTime) {
  for (EaseCurve curve : {EaseCurve::easeOutBack, EaseCurve::easeOutElastic}) {
    SCOPED_TRACE(std::string(easeName(curve)));
    Rig rig;
    rig.host.set(kA, TweenKind::scale, {1, 1, 1});
    rig.request(kA, TweenKind::scale,
                {{"x", 1.1},
                 {"y", 1.1},
                 {"time", 0.5},
                 {"easetype", curve},
                 {"looptype", LoopMode::pingPong},
                 {"oncomplete", "pulse"}});
    // Slot 0 stays unused so that the index is the frame number within the run.
    std::vector<float> forward(31), backward(31);
    for (int k = 1; k <= 30; ++k) {
      rig.step();
      forward[k] = rig.scale(kA).x;
    }
    for (int k = 1; k <= 30; ++k) {
      rig.step();
      backward[k] = rig.scale(kA).x;
    }
    EXPECT_EQ(forward[30], 1.1f);
    EXPECT_EQ(backward[30], 1.0f);
    EXPECT_EQ(rig.scale(kA).z, 1.0f);
    for (int k = 1; k < 30; ++k) EXPECT_NEAR(backward[k], forward[30 - k], 1e-6) << k;
    rig.step();
    EXPECT_NEAR(rig.scale(kA).x, forward[1], 1e-6);  // and forwards again
    // Each direction counts as a run of its own and reports its completion, at 30 and again at 60.
    EXPECT_EQ(rig.host.completionFrames("pulse"), (std::vector<std::int64_t>{30, 60}));
  }
}

TEST(Tween, PingPongOvershootNearTheEndComesAtTheStartOfTheBackwardRun) {
  Rig rig;
  rig.host.set(kA, TweenKind::scale, {1, 1, 1});
  rig.request(
      kA, TweenKind::scale,
      {{"x", 1.1}, {"time", 0.5}, {"easetype", EaseCurve::easeOutBack}, {"looptype", LoopMode::pingPong}});
  rig.step(30);
  EXPECT_EQ(rig.scale(kA).x, 1.1f);
  // The first frame back repeats frame 29 of the outward run, where easeOutBack is still above its
  // target, so x passes 1.1 before it shrinks.
  rig.step();
  EXPECT_GT(rig.scale(kA).x, 1.1f);
}

// ---------------------------------------------------------------------------------------------------
// Shake

TEST(Tween, ShakeStaysWithinShrinkingBoundsAndEndsAtTheStartScale) {
  Rig rig;
  // Eight fixed draws, taken two a frame as x and then y. They include 0 and 1, so the edges of
  // the range are reached, and x gets values on both sides of the middle.
  rig.host.randoms = {0.0f, 1.0f, 0.25f, 0.75f, 1.0f, 0.0f, 0.5f, 0.999f};
  const Vec3 start{1, 2, 1};
  rig.host.set(kA, TweenKind::scale, start);
  rig.request(kA, TweenKind::shake, {{"x", 0.5}, {"y", 0.2}, {"time", 1}});
  bool below = false;
  bool above = false;
  for (int k = 1; k < 60; ++k) {
    rig.step();
    const Vec3 s = rig.scale(kA);
    const double shrink = 1.0 - k / 60.0;
    EXPECT_LE(std::abs(s.x - start.x), 0.5 * shrink + 1e-6) << k;
    EXPECT_LE(std::abs(s.y - start.y), 0.2 * shrink + 1e-6) << k;
    EXPECT_EQ(s.z, start.z) << k;
    below = below || s.x < start.x;
    above = above || s.x > start.x;
    if (k == 1) {  // drawn 0 and 1: both edges of the bounds
      // A draw of 0 gives the lower edge and 1 the upper. On frame 1 the bounds have shrunk to
      // 59/60, so x is 1 - 0.4917 = 0.5083 and y is 2 + 0.1967 = 2.1967.
      EXPECT_NEAR(s.x, 1.0 - 0.5 * (59.0 / 60.0), 1e-6);
      EXPECT_NEAR(s.y, 2.0 + 0.2 * (59.0 / 60.0), 1e-6);
    }
  }
  EXPECT_TRUE(below && above);
  // The last frame writes the start scale itself, without a draw, so no rounding remains is left
  // behind.
  rig.step();
  EXPECT_EQ(rig.scale(kA), start);
  EXPECT_EQ(rig.host.randomCalls, 2u * 59u);  // one draw per shaken axis on every frame but the last
  EXPECT_EQ(rig.tweens.size(), 0u);
}

// ---------------------------------------------------------------------------------------------------
// Replacement

TEST(Tween, NewTweenOfTheSameKindReplacesTheRunningOne) {
  Rig rig;
  rig.host.set(kA, TweenKind::move, {0, 0, 0});
  rig.request(kA, TweenKind::move,
              {{"x", 10}, {"time", 1}, {"easetype", EaseCurve::linear}, {"oncomplete", "first"}});
  rig.request(kA, TweenKind::rotate,
              {{"z", 90}, {"time", 2}, {"easetype", EaseCurve::linear}, {"oncomplete", "turn"}});
  rig.step(30);
  EXPECT_NEAR(rig.pos(kA).x, 5.0, 1e-5);
  rig.request(kA, TweenKind::move,
              {{"y", 4}, {"time", 1}, {"easetype", EaseCurve::linear}, {"oncomplete", "second"}});
  // The old move, the rotation and the pending move all count. The old move is removed when its
  // successor begins on the next update, not when the request is filed.
  EXPECT_EQ(rig.tweens.size(), 3u);
  rig.step();
  EXPECT_EQ(rig.tweens.size(), 2u);
  EXPECT_NEAR(rig.pos(kA).x, 5.0, 1e-5);  // the old move is gone; x keeps its start value
  EXPECT_NEAR(rig.pos(kA).y, 4.0 / 60.0, 1e-6);
  // Brings the clock to frame 120. The second move began after frame 30 and ends on 90, the
  // rotation ends on 120, and the replaced move never reports.
  rig.step(89);
  EXPECT_NEAR(rig.pos(kA).x, 5.0, 1e-5);
  EXPECT_EQ(rig.pos(kA).y, 4.0f);
  EXPECT_EQ(rig.angles(kA).z, 90.0f);  // a different kind runs alongside
  EXPECT_EQ(rig.host.completionFrames("first"), std::vector<std::int64_t>{});
  EXPECT_EQ(rig.host.completionFrames("second"), std::vector<std::int64_t>{90});
  EXPECT_EQ(rig.host.completionFrames("turn"), std::vector<std::int64_t>{120});
}

TEST(Tween, IdenticalRequestIsDroppedAndTheOldTweenGoesOnAsItWas) {
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "running");
    Rig rig;
    TweenRequest req = wheelTurn();
    req.set("oncomplete", "turned");
    rig.request(kA, TweenKind::rotate, req);
    rig.step(100);
    if (paused) rig.tweens.pause(kA);
    const float z = rig.angles(kA).z;
    // The same keys and values as the running tween in another order, with 200.0 for 200, so the
    // comparison must treat the two requests as identical.
    TweenRequest again{{"oncomplete", "turned"},
                       {"looptype", LoopMode::loop},
                       {"speed", 200.0},
                       {"easetype", EaseCurve::linear},
                       {"z", -1500}};
    rig.request(kA, TweenKind::rotate, again);
    rig.step(50);
    EXPECT_EQ(rig.tweens.size(), 1u);
    if (paused) {
      EXPECT_EQ(rig.angles(kA).z, z);  // still paused
      rig.tweens.resume(kA);
    }
    // The clock ends at 550, after the first completion at 342 or 392 and before a second one
    // could come. A restart at frame 100 would have put the first completion at 442 instead.
    rig.step(400);
    // Not restarted: the first run ends on frame 342, later by the frames spent paused.
    const std::int64_t first = paused ? 342 + 50 : 342;
    ASSERT_FALSE(rig.host.completionFrames("turned").empty());
    EXPECT_EQ(rig.host.completionFrames("turned").front(), first);
  }
}

TEST(Tween, DifferentRequestReplacesAPausedTweenWhenItBegins) {
  Rig rig;
  rig.request(kA, TweenKind::rotate, wheelTurn());
  rig.step(100);
  // Pausing touches the tweens the object has now. The request filed after it is not paused, so it
  // can begin and push the paused one out.
  rig.tweens.pause(kA);
  const float z = rig.angles(kA).z;
  rig.request(kA, TweenKind::rotate, {{"z", z + 90}, {"time", 1}, {"easetype", EaseCurve::linear}});
  EXPECT_EQ(rig.tweens.size(), 2u);
  rig.step();
  EXPECT_EQ(rig.tweens.size(), 1u);
  // 90 degrees in 60 frames is 1.5 a frame, counted from the angle at which the wheel was paused.
  EXPECT_NEAR(rig.angles(kA).z, z + 1.5, 1e-3);
  rig.step(59);
  EXPECT_EQ(rig.angles(kA).z, z + 90);
  EXPECT_FALSE(rig.tweens.hasTweens(kA));
}

// For the first object the requests differ and the later takes over. For the second they are
// identical, so one of them is dropped and the other runs to its end. Neither way may leave a
// tween behind.
TEST(Tween, TwoRequestsInOneFrameTheLaterWins) {
  Rig rig;
  rig.request(kA, TweenKind::move, {{"x", 4}, {"time", 0.5}});
  rig.request(kA, TweenKind::move, {{"x", -4}, {"time", 0.5}});
  rig.request(kB, TweenKind::move, {{"x", 4}, {"time", 0.5}});
  rig.request(kB, TweenKind::move, {{"x", 4}, {"time", 0.5}});
  rig.step(30);
  EXPECT_EQ(rig.pos(kA).x, -4.0f);
  EXPECT_EQ(rig.pos(kB).x, 4.0f);
  EXPECT_EQ(rig.tweens.size(), 0u);
}

// ---------------------------------------------------------------------------------------------------
// Pause, resume, stop

TEST(Tween, PauseFreezesAndResumeContinuesFromThere) {
  Rig rig;
  rig.request(kA, TweenKind::move,
              {{"x", 6}, {"time", 1}, {"easetype", EaseCurve::linear}, {"oncomplete", "done"}});
  rig.request(kA, TweenKind::scale, {{"x", 3}, {"time", 1}, {"easetype", EaseCurve::linear}});
  // Set after the request but before the first step, so the scale tween still starts from 1.
  rig.host.set(kA, TweenKind::scale, {1, 1, 1});
  rig.step(20);
  rig.tweens.pause(kA);
  const Vec3 p = rig.pos(kA);
  const Vec3 s = rig.scale(kA);
  rig.step(30);
  EXPECT_EQ(rig.pos(kA), p);
  EXPECT_EQ(rig.scale(kA), s);
  rig.tweens.resume(kA);
  rig.step();
  // Twenty frames were played before the pause, so this is frame 21 of the run although the clock
  // shows 51. The 30 paused frames push the completion from 60 to 90.
  EXPECT_NEAR(rig.pos(kA).x, 6.0 * 21 / 60, 1e-5);
  rig.step(39);
  EXPECT_EQ(rig.pos(kA).x, 6.0f);
  EXPECT_EQ(rig.scale(kA).x, 3.0f);
  EXPECT_EQ(rig.host.completionFrames("done"), std::vector<std::int64_t>{90});
}

TEST(Tween, PausedPendingTweenBeginsOnlyAfterResume) {
  Rig rig;
  rig.request(kA, TweenKind::move, {{"x", 6}, {"time", 1}, {"easetype", EaseCurve::linear}});
  rig.tweens.pause(kA);
  rig.step(10);
  EXPECT_EQ(rig.host.writes[kA.index], 0);
  // The start value is taken when the tween begins, which the pause has put off, so it sees this
  // 3. The first frame after resuming then gives 3 + 3/60 = 3.05.
  rig.host.set(kA, TweenKind::move, {3, 0, 0});
  rig.tweens.resume(kA);
  rig.step();
  EXPECT_NEAR(rig.pos(kA).x, 3.0 + 3.0 / 60, 1e-5);
}

// Covers a running move, a running shake and a pending rotation. Values stay where the last frame
// left them, so even the shaken scale does not return to its start, and no completion is reported.
TEST(Tween, StopRemovesEveryTweenOfTheObjectWhereItIs) {
  Rig rig;
  rig.host.set(kA, TweenKind::scale, {1, 1, 1});
  rig.request(kA, TweenKind::move,
              {{"x", 6}, {"time", 1}, {"easetype", EaseCurve::linear}, {"oncomplete", "done"}});
  rig.request(kA, TweenKind::shake, {{"x", 1}, {"time", 1}, {"oncomplete", "done"}});
  rig.request(kB, TweenKind::move, {{"x", 6}, {"time", 1}, {"easetype", EaseCurve::linear}});
  rig.step(20);
  rig.request(kA, TweenKind::rotate, {{"z", 6}, {"oncomplete", "done"}});  // still pending
  const Vec3 p = rig.pos(kA);
  const Vec3 s = rig.scale(kA);
  rig.tweens.stop(kA);
  EXPECT_FALSE(rig.tweens.hasTweens(kA));
  // What remains is the move of the other object, which must go on undisturbed.
  EXPECT_EQ(rig.tweens.size(), 1u);
  rig.step(60);
  EXPECT_EQ(rig.pos(kA), p);
  EXPECT_EQ(rig.scale(kA), s);
  EXPECT_EQ(rig.angles(kA), Vec3{});
  EXPECT_TRUE(rig.host.completions.empty());
  EXPECT_EQ(rig.pos(kB).x, 6.0f);
}

TEST(Tween, PauseResumeStopOnAnObjectWithoutTweensDoNothing) {
  Rig rig;
  rig.request(kA, TweenKind::move, {{"x", 6}, {"time", 1}, {"easetype", EaseCurve::linear}});
  rig.step(10);
  rig.tweens.pause(kB);
  rig.tweens.resume(kB);
  rig.tweens.stop(kB);
  rig.tweens.resume(kA);  // not paused: nothing to continue
  EXPECT_FALSE(rig.tweens.hasTweens(kB));
  EXPECT_EQ(rig.tweens.size(), 1u);
  rig.step(50);
  EXPECT_EQ(rig.pos(kA).x, 6.0f);
  EXPECT_EQ(rig.host.writes[kB.index], 0);
}

// ---------------------------------------------------------------------------------------------------
// Completions

TEST(Tween, CompletionGoesToTheNamedTargetOrTheTweenedObject) {
  struct Case {
    TweenRequest req;
    SceneObject target;
  };
  // Neither request names a position, so nothing needs to move; the tween still runs its 0.1 s and
  // completes on frame 6. Without a named target the completion goes to the tweened object.
  const Case cases[] = {
      {{{"time", 0.1}, {"oncomplete", "placed"}, {"oncompletetarget", kController}}, kController},
      {{{"time", 0.1}, {"oncomplete", "placed"}}, kA},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.request(kA, TweenKind::move, c.req);
    rig.step(10);
    ASSERT_EQ(rig.host.completions.size(), 1u);
    EXPECT_EQ(rig.host.completions[0].target, c.target);
    EXPECT_EQ(rig.host.completions[0].step, "placed");
    EXPECT_EQ(rig.host.completions[0].frame, 6);
  }
}

// A length of zero still takes one frame, so the loop makes one run per update instead of spinning
// within a single one.
TEST(Tween, ZeroLengthLoopCompletesOncePerFrame) {
  Rig rig;
  rig.request(kA, TweenKind::move,
              {{"x", 2}, {"time", 0}, {"looptype", LoopMode::loop}, {"oncomplete", "tick"}});
  rig.step(5);
  EXPECT_EQ(rig.host.completionFrames("tick"), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(rig.pos(kA).x, 2.0f);
}

TEST(Tween, CompletionMayChainANewTweenWhichBeginsOnTheNextFrame) {
  Rig rig;
  // Called from inside the update of frame 60, so the new request carries that frame and has to
  // wait for 61. There is no idle frame between the two: the way back lasts 60 frames and ends on
  // 120.
  rig.host.onComplete = [&rig](SceneObject target, const std::string& step) {
    if (step == "out") {
      rig.request(target, TweenKind::move,
                  {{"x", 0}, {"time", 1}, {"easetype", EaseCurve::linear}, {"oncomplete", "back"}});
    }
  };
  rig.request(kA, TweenKind::move,
              {{"x", 6}, {"time", 1}, {"easetype", EaseCurve::linear}, {"oncomplete", "out"}});
  rig.step(60);
  EXPECT_EQ(rig.pos(kA).x, 6.0f);
  EXPECT_EQ(rig.tweens.size(), 1u);  // the chained one, pending
  rig.step();
  EXPECT_NEAR(rig.pos(kA).x, 6.0 - 6.0 / 60, 1e-5);
  rig.step(59);
  EXPECT_EQ(rig.pos(kA).x, 0.0f);
  EXPECT_EQ(rig.host.completionFrames("back"), std::vector<std::int64_t>{120});
}

// Completions arrive while update is walking its list, so the system must survive having that list
// shortened, emptied or enlarged at that point. Tweens removed or paused by the hook must not run
// later in the same update.
TEST(Tween, CompletionMayStopPauseOrClearAnything) {
  enum class Action { stopSelf, stopOther, pauseOther, clearAll, requestLots };
  for (Action action :
       {Action::stopSelf, Action::stopOther, Action::pauseOther, Action::clearAll, Action::requestLots}) {
    SCOPED_TRACE(static_cast<int>(action));
    Rig rig;
    rig.host.onComplete = [&rig, action](SceneObject target, const std::string&) {
      switch (action) {
        case Action::stopSelf:
          rig.tweens.stop(target);
          break;
        case Action::stopOther:
          rig.tweens.stop(kB);
          break;
        case Action::pauseOther:
          rig.tweens.pause(kB);
          break;
        case Action::clearAll:
          rig.tweens.clear();
          break;
        case Action::requestLots:  // enough to move the storage while the frame runs
          for (int i = 0; i < 100; ++i) {
            rig.request(SceneObject{100u + static_cast<std::uint32_t>(i), 0}, TweenKind::scale, {{"x", 2}});
          }
          break;
      }
    };
    // A loops with a completion every frame; B and C come after it in the list.
    rig.request(kA, TweenKind::move,
                {{"x", 1}, {"time", 0}, {"looptype", LoopMode::loop}, {"oncomplete", "tick"}});
    rig.request(kB, TweenKind::move, {{"x", 6}, {"time", 1}, {"easetype", EaseCurve::linear}});
    rig.request(kC, TweenKind::move, {{"x", 6}, {"time", 1}, {"easetype", EaseCurve::linear}});
    rig.step(3);
    const float bx = rig.pos(kB).x;
    const float cx = rig.pos(kC).x;
    switch (action) {
      case Action::stopSelf:
        // The loop completes on frame 1, is stopped there, and so never reports a second time.
        EXPECT_EQ(rig.host.completions.size(), 1u);
        EXPECT_FALSE(rig.tweens.hasTweens(kA));
        EXPECT_NEAR(cx, 6.0 * 3 / 60, 1e-5);
        break;
      case Action::stopOther:
        // A pending tween later in the list can still be stopped by a completion earlier in the
        // same update.
        EXPECT_EQ(bx, 0.0f);  // stopped before its first frame ran
        EXPECT_NEAR(cx, 6.0 * 3 / 60, 1e-5);
        break;
      case Action::pauseOther:
        EXPECT_EQ(bx, 0.0f);
        // The looping tween would otherwise complete first on the next frame and pause the other
        // again before it could move.
        rig.host.onComplete = nullptr;
        rig.tweens.resume(kB);
        rig.step();
        EXPECT_NEAR(rig.pos(kB).x, 6.0 / 60, 1e-5);
        break;
      case Action::clearAll:
        EXPECT_EQ(rig.tweens.size(), 0u);
        EXPECT_EQ(bx, 0.0f);
        EXPECT_EQ(cx, 0.0f);
        rig.step();
        // Still 1 after a further step: clearing removed the loop as well, so nothing is left to
        // call the hook.
        EXPECT_EQ(rig.host.completions.size(), 1u);
        break;
      case Action::requestLots:
        EXPECT_EQ(rig.host.completions.size(), 3u);
        EXPECT_NEAR(cx, 6.0 * 3 / 60, 1e-5);
        // The hook files the same hundred requests on each of the three frames. Those of frame 1
        // begin on frame 2, those of frame 2 are dropped on frame 3 as identical to the running
        // ones, and those of frame 3 are still waiting.
        EXPECT_EQ(rig.tweens.size(), 3u + 100u + 100u);  // running, and the latest pending
        break;
    }
  }
}

// Each completion asks again for the tween that is already looping. The repeat is dropped as
// identical when its turn comes, so there is at most the running tween and one pending request,
// while the loop goes on completing once a frame.
TEST(Tween, RepeatedIdenticalRequestsFromAZeroLengthLoopStayBounded) {
  Rig rig;
  const TweenRequest req{{"x", 1}, {"time", 0}, {"looptype", LoopMode::loop}, {"oncomplete", "again"}};
  rig.host.onComplete = [&rig, &req](SceneObject target, const std::string&) {
    rig.request(target, TweenKind::move, req);
  };
  rig.request(kA, TweenKind::move, req);
  rig.step(20);
  EXPECT_EQ(rig.host.completions.size(), 20u);
  EXPECT_LE(rig.tweens.size(), 2u);
}

// ---------------------------------------------------------------------------------------------------
// Objects that go away

TEST(Tween, TweenOfADeadObjectIsDroppedQuietly) {
  Rig rig;
  rig.request(kA, TweenKind::move, {{"x", 6}, {"time", 1}, {"oncomplete", "done"}});
  rig.request(kB, TweenKind::move, {{"x", 6}, {"time", 1}, {"oncomplete", "done"}});
  rig.step(10);
  rig.request(kC, TweenKind::scale, {{"x", 2}, {"oncomplete", "done"}});
  rig.tweens.pause(kB);
  rig.host.dead = {kA.index, kB.index, kC.index};
  // Ten frames have already written to this object, so the count is kept to compare with instead
  // of expecting 0.
  const int writesA = rig.host.writes[kA.index];
  rig.step();
  EXPECT_EQ(rig.tweens.size(), 0u);
  rig.step(100);
  EXPECT_EQ(rig.host.writes[kA.index], writesA);
  EXPECT_EQ(rig.host.writes[kC.index], 0);
  EXPECT_TRUE(rig.host.completions.empty());
}

TEST(Tween, ForgetClearAndSizeCountPendingAndRunning) {
  Rig rig;
  rig.request(kA, TweenKind::move, {{"x", 1}, {"time", 0.5}});
  rig.request(kA, TweenKind::rotate, {{"z", 1}, {"time", 1}});
  rig.request(kB, TweenKind::move, {{"x", 1}, {"time", 1}});
  EXPECT_EQ(rig.tweens.size(), 3u);
  rig.step();
  EXPECT_EQ(rig.tweens.size(), 3u);
  rig.step(29);
  // The half-second move ended on frame 30, leaving the rotation and the move of the other object.
  EXPECT_EQ(rig.tweens.size(), 2u);
  rig.tweens.forget(kA);
  EXPECT_EQ(rig.tweens.size(), 1u);
  EXPECT_FALSE(rig.tweens.hasTweens(kA));
  EXPECT_TRUE(rig.tweens.hasTweens(kB));
  rig.request(kC, TweenKind::move, {{"x", 1}});
  // Clears a running move and a request that has not begun; the write count checked at the end
  // shows that the latter never started.
  rig.tweens.clear();
  EXPECT_EQ(rig.tweens.size(), 0u);
  EXPECT_FALSE(rig.tweens.hasTweens(kB));
  rig.step(60);
  EXPECT_EQ(rig.host.writes[kC.index], 0);
}

}  // namespace
}  // namespace loaf
