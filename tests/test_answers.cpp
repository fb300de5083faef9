// What answers a touch: toys, "not yet", faces and the hints that come back, all drawn over the objects'
// own state, on a tiny scene of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine_fixture.hpp"
#include "frame/parents_choices.hpp"
#include "platform/engine/answers.hpp"
#include "platform/engine/draw.hpp"
#include "platform/engine/scene_check.hpp"
#include "platform/engine/scene_file.hpp"
#include "scene_rig.hpp"

namespace loaf {
namespace {

// Every sound asked for, with the frame it was asked in.
struct HeardAudio : AudioOut {
  // Null until an engine exists, and sounds heard before then are logged as frame 0. Whoever
  // builds the engine sets this afterwards, since the engine needs the audio object first.
  const GameClock* clock = nullptr;
  std::vector<std::pair<std::int64_t, std::string>> played;
  void play(std::uint64_t, const SoundDesc& s) override {
    played.emplace_back(clock ? clock->frame : 0, s.clip);
  }
  void stop(std::uint64_t) override {}
  void pauseAll() override {}
  void resumeAll() override {}
  int count(const std::string& clip) const {
    return static_cast<int>(
        std::count_if(played.begin(), played.end(), [&](const auto& p) { return p.second == clip; }));
  }
};

// A scene on an engine with a trace and an ear, drawn on demand.
struct Toybox {
  // Declared before the engine, so it is destroyed after it: the engine is handed a pointer to
  // this object. That pointer and the trace listener's captured this also mean a Toybox has to
  // stay where it was built.
  HeardAudio audio;
  std::unique_ptr<Engine> engine;
  std::vector<std::string> trace;
  NullPainter painter;
  SceneDrawer drawer;

  explicit Toybox(const std::string& json, std::uint32_t seed = 1) {
    // The probe log is shared by all boxes, so building another Toybox wipes the events recorded
    // so far.
    testing::probeLog().events.clear();
    EngineConfig config;
    config.assetsDir = LOAF_FIXTURES "/game";
    config.seed = seed;
    EngineServices services;
    services.audio = &audio;
    engine = std::make_unique<Engine>(config, testing::testRegistry(), services);
    audio.clock = &engine->clock();
    // The listener goes on before the scene is loaded, so lines traced while loading are kept as
    // well.
    engine->trace().addListener([this](const std::string& line) {
      // Drops the first two space-separated words, so that tests can compare the bare event: "a b
      // tap duck" becomes "tap duck". A line with fewer than two spaces is kept whole, because
      // npos + 1 wraps round to 0.
      trace.push_back(line.substr(line.find(' ', line.find(' ') + 1) + 1));
    });
    std::string error;
    EXPECT_TRUE(engine->loadDesc(5, parseSceneText(json, "toybox.json"), &error)) << error;
    // One frame has already run when a test gets the box, so frame counts in the tests are taken
    // from after it.
    engine->frame();
  }
  Engine& e() { return *engine; }
  SceneObject find(const std::string& name) { return e().world().findAny(name); }
  // Dereferences without a check, so the name must belong to an object of the scene.
  const Object& object(const std::string& name) { return *e().world().get(find(name)); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e().frame();
  }
  // A tap takes two frames, the press in the first and the release in the second. Tests that
  // compare two boxes or count frames have to allow for both.
  void tapAt(const Vec3& world) {
    const Vec3 s = e().worldToScreen(world);
    e().frame({{PointerEvent::Kind::down, s.x, s.y}});
    e().frame({{PointerEvent::Kind::up, s.x, s.y}});
  }
  // Aims at the middle of the bounds, not at the object's position, which for a sprite with an
  // off-centre pivot such as the duck's is somewhere else.
  void tap(const std::string& name) { tapAt(e().world().bounds(find(name)).centre()); }
  bool traced(const std::string& line) const {
    return std::find(trace.begin(), trace.end(), line) != trace.end();
  }
  // Where the picture of `art` is drawn this frame (its first corner and its opposite one).
  std::vector<float> drawn(const std::string& art) {
    drawer.draw(e(), painter);
    for (const auto& c : painter.calls) {
      if (c.what == art) return {c.quad.c[0].x, c.quad.c[0].y, c.quad.c[2].x, c.quad.c[2].y};
    }
    // Empty when no draw call used that art, so it can't be mistaken for a place on the screen.
    return {};
  }
};

// The answer is pasted into the JSON as it is, with no escaping, so it must be a plain name.
std::string toyScene(const std::string& answer) {
  return R"({"objects": [
    {"name": "scene_6", "behaviours": [{"type": "ProbeController"}]},
    {"name": "duck", "position": [-2, -1], "sprite": {"art": "duck.svg", "size": [2, 2], "pivot": [0.5, 0]},
     "behaviours": [{"type": "Toy", "answer": ")" +
         answer + R"("}]}
  ]})";
}

// Each answer, tapped mid-way through a scripted tween: the toy plays at once with its sound, the tween
// runs on exactly as in a scene where nobody tapped, and the duck is drawn where it stands once its
// answer is over.
TEST(Toys, EveryAnswerPlaysOverTheObjectsOwnStateAndComesBackExactly) {
  for (const std::string& answer : toyAnswerNames()) {
    SCOPED_TRACE(answer);
    // Two boxes with the same scene and the same seed, run in step. The tap is the one difference
    // between them, so any difference in state comes from the answer.
    Toybox tapped(toyScene(answer));
    Toybox alone(toyScene(answer));
    for (Toybox* b : {&tapped, &alone}) {
      // Four seconds are 240 frames, long enough for both tweens to outlast the comparison. For
      // bounce, at 1.1 s, that is 30 frames, 2 for the tap and 78 in the loop: 110 in all.
      b->e().stage().tweenMove(b->find("duck"), {.x = 3, .time = 4, .ease = EaseCurve::linear});
      b->e().stage().tweenRotate(b->find("duck"), {.z = 30, .time = 4, .ease = EaseCurve::linear});
      b->frames(30);
    }
    tapped.tap("duck");
    // Makes up for the two frames the tap took. Without it the boxes would be out of step and the
    // states below could not match.
    alone.frames(2);
    EXPECT_TRUE(tapped.traced("toy duck"));
    EXPECT_EQ(tapped.audio.count(answerInfo(*answerNamed(answer)).sound), 1);
    EXPECT_EQ(tapped.audio.played.back().first, tapped.e().clock().frame - 1);  // in the frame of the press
    bool answered = false;
    // The answer's time in frames plus two to spare: 1.1 s gives 66 + 2 = 68. The loop runs ten
    // frames further to see that the picture stays back in place.
    const int length = static_cast<int>(answerInfo(*answerNamed(answer)).seconds * 60) + 2;
    for (int f = 0; f < length + 10; ++f) {
      const Object& a = tapped.object("duck");
      const Object& b = alone.object("duck");
      // Compared byte for byte, with no tolerance: an answer that wrote to the object's state and
      // then undid it with a rounding error would fail here.
      ASSERT_EQ(std::memcmp(&a.localPos, &b.localPos, sizeof(Vec3)), 0) << "frame " << f;
      ASSERT_EQ(std::memcmp(&a.localRot, &b.localRot, sizeof(Vec3)), 0) << "frame " << f;
      ASSERT_EQ(std::memcmp(&a.localScale, &b.localScale, sizeof(Vec3)), 0) << "frame " << f;
      // One differing frame in the first half is enough, as an answer may pass through the resting
      // picture on its way. Nothing is asked of the drawing between the half and the full length,
      // where the answer is settling.
      if (f < length / 2) answered = answered || tapped.drawn("duck.svg") != alone.drawn("duck.svg");
      if (f >= length) {
        ASSERT_EQ(tapped.drawn("duck.svg"), alone.drawn("duck.svg")) << "frame " << f;
      }
      tapped.frames(1);
      alone.frames(1);
    }
    EXPECT_TRUE(answered) << "it was drawn as it stands all along";
    EXPECT_FALSE(tapped.object("duck").look.posed);
  }
}

TEST(Toys, TappedAgainEarlyItCarriesOnAndLaterItStartsAgain) {
  Toybox b(toyScene("bounce"));  // 1.1 s
  b.tap("duck");
  // The second press comes 12 frames after the first, 0.2 s into 1.1 s, well before half-way.
  b.frames(10);
  b.tap("duck");  // early: carries on
  EXPECT_EQ(b.audio.count("toy_boing.ogg"), 1);
  // The third press comes 44 frames after the first, about 0.73 s in: past half-way at 0.55 s, yet
  // before the end. Both waits depend on the length of bounce and need changing along with it.
  b.frames(30);
  b.tap("duck");  // past half-way: starts again
  EXPECT_EQ(b.audio.count("toy_boing.ogg"), 2);
  // All three taps are traced, including the one that merely carried on, so the trace counts taps
  // while the sound counts starts.
  EXPECT_EQ(std::count(b.trace.begin(), b.trace.end(), "toy duck"), 3);
  EXPECT_TRUE(b.e().answers().playing(b.find("duck")));
}

// Over the toy, under it, and as the toy's own neighbour: a live control always takes the tap; so does a
// panel that covers the toy (the parental gate), and there the toy stays still.
TEST(Toys, NeverTakeATapMeantForALiveControlAndStayStillUnderAPanel) {
  // The truck is 12 by 3 and lies across all three controls, which are 1 by 1 at x = -4, 0 and 4.
  // A tap on any of them is therefore also a tap on the truck, while x = 2 meets the truck alone.
  const std::string scene = R"({"objects": [
    {"name": "scene_6", "behaviours": [{"type": "ProbeController"}]},
    {"name": "over", "position": [-4, 0], "sprite": {"art": "a.svg", "size": [1, 1], "order": 5}, "button": {"step": "hit"}},
    {"name": "under", "position": [0, 0], "sprite": {"art": "a.svg", "size": [1, 1], "order": -5}, "button": {"step": "hit"}},
    {"name": "grab", "position": [4, 0], "sprite": {"art": "a.svg", "size": [1, 1], "order": -5}, "collider": {},
     "behaviours": [{"type": "Probe"}]},
    {"name": "truck", "position": [0, 0], "sprite": {"art": "truck.svg", "size": [12, 3]},
     "behaviours": [{"type": "Toy", "answer": "honk"}]}
  ]})";
  Toybox b(scene);
  for (const char* control : {"over", "under"}) {
    b.tap(control);
    EXPECT_TRUE(b.traced(std::string("tap ") + control)) << control;
  }
  // This one has no button, just a collider and a Probe, so its press shows up in the probe log
  // instead of as a "tap" line in the trace.
  b.tap("grab");
  EXPECT_EQ(testing::probeLog().count("press grab"), 1);
  // Covers all three taps above, as the trace has not been cleared in between.
  EXPECT_FALSE(b.traced("toy truck"));
  b.tapAt({2, 0, 0});  // the truck alone
  EXPECT_TRUE(b.traced("toy truck"));

  // Lets the honk from the last tap run out, as it would otherwise still pose the truck in the
  // loop below. The trace is cleared for the same reason: it already holds a "toy truck" line.
  b.frames(60);
  b.trace.clear();
  // The parental gate's card and its shade over the whole screen.
  ASSERT_TRUE(b.e().spawn("parental_gate").valid());
  b.frames(1);
  // On the card clear of its keys, and on the shade beside the card.
  b.tapAt({2, 1.2f, 0});
  // Both points lie within the truck's picture too, so without the panel the toy would have
  // answered them.
  b.tapAt({5.8f, 0, 0});
  EXPECT_FALSE(b.traced("toy truck"));
  for (int f = 0; f < 20; ++f) {
    b.frames(1);
    EXPECT_FALSE(b.object("truck").look.posed);
  }
}

TEST(Toys, InTheAssistModeATapDoesTheTask) {
  Toybox b(R"({"objects": [
    {"name": "scene_6", "behaviours": [{"type": "ProbeController"}]},
    {"name": "go", "position": [5, 3], "sprite": {"art": "a.svg", "size": [1.5, 1.5]}, "button": {"step": "hit"},
     "behaviours": [{"type": "PlayButtonTween"}]},
    {"name": "duck", "position": [-2, -1], "sprite": {"art": "duck.svg", "size": [2, 2]}, "behaviours": [{"type": "Toy"}]}
  ]})");
  // Switched on after loading, in a running scene. The tap below lands on the duck at (-2, -1),
  // far from the button at (5, 3), so a "tap go" line can come from the assist mode alone.
  b.e().stage().prefs().setInt(kAssistModeKey, 1);
  b.frames(2);
  b.tap("duck");
  b.frames(2);
  EXPECT_TRUE(b.traced("tap go"));
  EXPECT_FALSE(b.traced("toy duck"));
}

// Three things that can't be used yet: a disabled button in plain sight, a disabled button with
// alpha 0, and a sprite with a collider and no button that answers through its NotYet behaviour.
constexpr const char* kNotYet = R"({"objects": [
  {"name": "scene_6", "behaviours": [{"type": "ProbeController"}]},
  {"name": "wait", "position": [-4, 0], "sprite": {"art": "a.svg", "size": [1.5, 1.5]}, "button": {"step": "hit", "enabled": false}},
  {"name": "ghost", "position": [0, 0], "sprite": {"art": "a.svg", "size": [1.5, 1.5], "color": [1, 1, 1, 0]},
   "button": {"step": "hit", "enabled": false}},
  {"name": "later", "position": [4, 0], "sprite": {"art": "sheaf.svg", "size": [1.5, 1.5]}, "collider": {},
   "behaviours": [{"type": "NotYet"}]}
]})";

TEST(NotYet, ADisabledButtonThatCanBeSeenAnswersRightAfterItsIgnoredTap) {
  Toybox b(kNotYet);
  b.tap("wait");
  const auto at = std::find(b.trace.begin(), b.trace.end(), "tap wait ignored");
  ASSERT_NE(at, b.trace.end());
  // Guards the read of the following line. The nudge has to be the very next entry, not just
  // somewhere later in the trace.
  ASSERT_NE(at + 1, b.trace.end());
  EXPECT_EQ(*(at + 1), "nudge wait");
  EXPECT_EQ(b.audio.count("notyet.ogg"), 1);
  b.frames(5);
  EXPECT_TRUE(b.object("wait").look.posed);

  b.tap("ghost");  // invisible: it ignores the tap and stays still
  EXPECT_TRUE(b.traced("tap ghost ignored"));
  EXPECT_FALSE(b.traced("nudge ghost"));
  // An inactive object is not touched at all: the trace stays empty, without even the "ignored"
  // line that the invisible button gives.
  b.e().stage().setActive(b.find("wait"), false);
  b.trace.clear();
  b.tap("wait");
  EXPECT_TRUE(b.trace.empty());
}

TEST(NotYet, WhatWillBeCarriedAnswersUntilItIsLiveAndThenNoMore) {
  Toybox b(kNotYet);
  b.tap("later");
  EXPECT_TRUE(b.traced("nudge later"));
  // Attaching a Probe makes the object live: from now on the press goes to the Probe and the nudge
  // stays away.
  Behaviour* probe = b.e().stage().attach(b.find("later"), "Probe");
  b.frames(2);
  b.trace.clear();
  b.tap("later");
  EXPECT_FALSE(b.traced("nudge later"));
  EXPECT_EQ(testing::probeLog().count("press later"), 1);
  // Taking the live behaviour off again does not bring the nudge back. Once an object has been
  // live, its "not yet" is over for good.
  b.e().stage().detach(probe);
  b.frames(2);
  b.tap("later");
  EXPECT_FALSE(b.traced("nudge later"));
}

// Both variants are the same but for the Face, so a comparison between them shows what the Face
// alone changes.
std::string faceScene(bool withFace) {
  return std::string(R"({"objects": [
    {"name": "scene_6", "behaviours": [{"type": "ProbeController"}]},
    {"name": "sun", "position": [0, 2], "sprite": {"art": "sun.svg", "size": [2.2, 2.2]})") +
         (withFace
              ? R"(, "behaviours": [{"type": "Face", "eyes": [[0.4, 0.53], [0.6, 0.53]], "eyeSize": [0.07, 0.07]}])"
              : "") +
         "}]}";
}

// The frames, over half a minute, in which the sun's eyes are shut.
std::vector<std::int64_t> blinks(Toybox& b) {
  std::vector<std::int64_t> shut;
  for (int f = 0; f < 1800; ++f) {
    b.frames(1);
    // Overlays on the sun stand for shut eyes. The frame number is stored for each shut frame, so
    // comparing two lists checks when the blinks come and how long they last.
    if (!b.object("sun").look.overlays.empty()) shut.push_back(b.e().clock().frame);
  }
  return shut;
}

TEST(Faces, BlinkAtMomentsTheSeedRepeatsAndDrawNothingFromTheGamesOwnRandomSource) {
  Toybox one(faceScene(true), 1);
  Toybox again(faceScene(true), 1);
  Toybox other(faceScene(true), 2);
  const auto a = blinks(one);
  EXPECT_GE(a.size(), 30u);  // six or more blinks, each some frames long
  EXPECT_EQ(blinks(again), a);
  EXPECT_NE(blinks(other), a);
  // It breathes, drawn only.
  EXPECT_TRUE(one.object("sun").look.posed);
  EXPECT_EQ(one.object("sun").localScale, Vec3(1, 1, 1));

  Toybox without(faceScene(false), 1);
  // The same 1800 frames that blinks() ran on the first box, so everything else in the scene has
  // had equal chances to draw random numbers.
  without.frames(1800);
  // Both boxes have seed 1. If the Face had taken even one number from the game's source, the two
  // sequences would be shifted against each other here.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(one.e().stage().random01(), without.e().stage().random01());
}

constexpr const char* kHints = R"({"objects": [
  {"name": "scene_6", "behaviours": [{"type": "ProbeController"}]},
  {"name": "go", "position": [4, -3], "sprite": {"art": "a.svg", "size": [1.5, 1.5]}, "button": {"step": "hit"},
   "behaviours": [{"type": "PlayButtonTween"}]}
]})";

TEST(Hints, ComeBackAfterFiveSecondsWithoutATouchAndGoAwayOnOne) {
  Toybox b(kHints);
  const std::int64_t from = b.e().clock().frame;
  // Five seconds are 300 frames. The hint must still be missing after 298 and be there after 300,
  // which leaves it a margin of two frames.
  b.frames(298);
  EXPECT_FALSE(b.traced("hint go"));
  EXPECT_TRUE(b.e().answers().decals().empty());
  b.frames(2);
  EXPECT_TRUE(b.traced("hint go"));
  EXPECT_EQ(b.e().clock().frame - from, 300);
  EXPECT_FALSE(b.e().answers().decals().empty());
  EXPECT_EQ(b.e().answers().decals().front().art, "hand.svg");

  b.tapAt({-4, 2, 0});  // anywhere
  EXPECT_TRUE(b.e().answers().decals().empty());
  // The first "hint go" is still in the trace and would satisfy or spoil the checks below.
  b.trace.clear();
  // The wait starts afresh with the touch: 290 frames after the tap is still under five seconds,
  // and 310 is past it.
  b.frames(290);
  EXPECT_FALSE(b.traced("hint go"));
  b.frames(20);
  EXPECT_TRUE(b.traced("hint go"));
}

TEST(Hints, ShowTheWayOfWhatIsCarriedWithAGhostHandAndThePlaceFaintly) {
  Toybox b(R"({"objects": [
    {"name": "scene_6", "behaviours": [{"type": "ProbeController"}]},
    {"name": "pick", "sound": {"clip": "pick.ogg"}}, {"name": "drop", "sound": {"clip": "drop.ogg"}},
    {"name": "rect1", "position": [4, 0], "sprite": {"art": "target.svg", "size": [2, 2], "color": [1, 1, 1, 0]}},
    {"name": "sheaf", "position": [-4, 0], "sprite": {"art": "sheaf.svg", "size": [1.5, 1.5]}, "collider": {}}
  ]})");
  // The scene has no Drag of its own, so it is attached here, after the box's first frame; 302
  // frames then cover the five seconds with two to spare.
  b.e().stage().attach(b.find("sheaf"), "Drag");
  b.frames(302);
  EXPECT_TRUE(b.traced("hint sheaf"));
  std::vector<std::string> arts;
  for (const Decal& d : b.e().answers().decals()) arts.push_back(d.art);
  // The order matters as well as the contents: the place comes first, then the ghost of the sheaf,
  // then the hand. The checks below rely on it when they take entry 1 as the ghost.
  EXPECT_EQ(arts, (std::vector<std::string>{"target.svg", "sheaf.svg", "hand.svg"}));
  const float firstX = b.e().answers().decals()[1].rect.centre().x;
  b.frames(60);
  EXPECT_GT(b.e().answers().decals()[1].rect.centre().x, firstX + 1.0f);  // on its way to the place
  // Just the ghost travels; the sheaf itself has not left its place.
  EXPECT_EQ(b.e().world().worldPosition(b.find("sheaf")), Vec3(-4, 0, 0));
}

TEST(AnswerSettings, BadValuesAreFaultsOfTheFileByName) {
  // Each row holds a behaviour, the end of the path to the bad value and a piece of the message.
  // The JSON is well formed throughout, so the complaint has to come from reading the settings.
  const char* bad[][3] = {
      {R"({"type": "Toy", "answer": "moo"})", "/answer", "\"moo\" is not one of squash, hop"},
      {R"({"type": "Toy", "strength": 9})", "/strength", "between 0.2 and 3"},
      {R"({"type": "Toy", "sound": "../x.wav"})", "/sound", "inside the sound folder"},
      {R"({"type": "Toy", "area": [1]})", "/area", "expected a point"},
      {R"({"type": "Face", "eyes": [[0.4, "up"]]})", "/eyes/0/1", "expected a number"},
      {R"({"type": "Face", "lid": [1, 2, 1]})", "/lid/1", "colour parts go from 0 to 1"},
      {R"({"type": "NotYet", "volume": 1})", "/volume", "has no setting"},
  };
  testing::EngineHarness h(R"({"objects": [{"name": "keeper"}]})");
  for (auto& [behaviour, where, problem] : bad) {
    const std::string text =
        std::string(R"({"objects": [{"name": "a", "sprite": {"art": "a.svg"}, "behaviours": [)") + behaviour +
        "]}]}";
    std::string error;
    EXPECT_FALSE(h.e().loadDesc(6, parseSceneText(text, "bad.json"), &error)) << behaviour;
    // The path must lead to the exact value: for the eye [0.4, "up"] it is
    // /objects/0/behaviours/0/eyes/0/1, the second number of the first eye.
    EXPECT_NE(error.find(std::string("/objects/0/behaviours/0") + where), std::string::npos) << error;
    EXPECT_NE(error.find(problem), std::string::npos) << error;
  }
}

TEST(AnswerSettings, TheSceneCheckFindsAMissingSoundAndWhatAFaceLacks) {
  const std::string scene = R"({"objects": [
    {"name": "scene_3", "behaviours": [{"type": "script_3"}]},
    {"name": "cow", "sprite": {"art": "bird.svg"}, "behaviours": [{"type": "Toy", "sound": "moo.wav"}]},
    {"name": "moon", "behaviours": [{"type": "Face", "eyes": [[0.5, 0.5]]}]},
    {"name": "sun", "sprite": {"art": "bird.svg"}, "behaviours": [{"type": "Face", "blink": "shut"}]}
  ]})";
  // Checked against the game's real assets, not the fixture folder that Toybox uses. The numbers
  // in the expected paths follow the order of the objects above, with scene_3 as 0, so cow is 1.
  const auto faults =
      checkSceneDesc(testing::testRegistry(), LOAF_SOURCE_ASSETS, 2, parseSceneText(scene, "s.json"));
  auto has = [&](const std::string& text) {
    return std::any_of(faults.begin(), faults.end(),
                       [&](const std::string& f) { return f.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has("/objects/1/behaviours/0/sound: no sound file \"moo.wav\""));
  EXPECT_TRUE(has("/objects/2/behaviours/0: a Face needs a sprite"));
  EXPECT_TRUE(has("/objects/3/behaviours/0/blink: the sprite has no frame \"shut\""));
}

TEST(AnswerSounds, EveryAnswersOwnSoundIsInTheGame) {
  // Written out by hand, with nudge, which is the answer of "not yet". A new answer has to be
  // added here for its sound to be checked.
  for (Answer a : {Answer::squash, Answer::hop, Answer::spin, Answer::wiggle, Answer::flap, Answer::honk,
                   Answer::toot, Answer::wink, Answer::boop, Answer::bounce, Answer::sway, Answer::nudge}) {
    const std::string file = std::string(LOAF_SOURCE_ASSETS) + "/sound/" + answerInfo(a).sound;
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
  }
}

// Every good drop is heard in its own frame: the plop, beside the scene's own sounds.
TEST(GoodDrops, PlopInTheFrameOfTheDrop) {
  // Declared before the rig so that it outlives the engine that plays into it.
  HeardAudio audio;
  testing::SceneRig g(8, {.audio = &audio});
  audio.clock = &g.e().clock();
  g.at(4.2);
  g.run("drag stack1 rect1");
  const auto step = g.indexOf("step scene_9 placeStack");
  ASSERT_TRUE(step);
  // Takes the first plop of the run, so it has to belong to the drag above and not to an earlier
  // drop.
  const auto plop = std::find_if(audio.played.begin(), audio.played.end(),
                                 [](const auto& p) { return p.second == "plop.ogg"; });
  // The tolerance below is half a thousandth of a second, the most that rounding to three decimals
  // can add. A frame lasts about 0.0167 s, so a plop one frame early or late would fail.
  ASSERT_NE(plop, audio.played.end());
  // The trace's times have three decimals.
  EXPECT_NEAR(static_cast<double>(plop->first) / 60.0, g.timeOf(*step), 5e-4);
}

}  // namespace
}  // namespace loaf
