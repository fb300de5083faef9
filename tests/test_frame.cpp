// The frame every stage scene shares: the completion sequence, the wheel helpers and the attention
// effects, and the effects that scene files place.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "frame/game_manager.hpp"
#include "frame/stage_controller.hpp"
#include "platform/services/ad_service.hpp"
#include "platform/services/settings.hpp"

namespace loaf {
namespace {

using testing::EngineHarness;

// The smallest stage that exercises the shared frame: it passes every wheel to StageController and
// hides the next button at start, so a test can watch the completion sequence bring it back.
class WheelScene : public StageController {
 public:
  WheelScene() : StageController(Wheels::all) {}
  void start() override { hideNextButton(); }
};

// Built on the first call and shared by every harness afterwards. WheelScene is added to a local
// registry that starts with the test registry's contents, so scenes can mix it with the effects
// already registered there.
BehaviourRegistry& frameRegistry() {
  static BehaviourRegistry r = [] {
    BehaviourRegistry reg = testing::testRegistry();
    // The string has to match the "type" that kStage gives scene_9, because behaviours are looked
    // up by that name.
    reg.add<WheelScene>("WheelScene", {}, {}, {}, true);
    return reg;
  }();
  return r;
}

// Runs a scene given as JSON text on an engine that knows WheelScene. The base class is started on
// an empty scene, then its engine is replaced by one built with frameRegistry().
struct FrameHarness : EngineHarness {
  explicit FrameHarness(const std::string& json) : EngineHarness(R"({"objects": []})") {
    EngineConfig config;
    config.assetsDir = LOAF_FIXTURES "/game";
    engine = std::make_unique<Engine>(config, frameRegistry(), EngineServices{});
    // Lines recorded from the base's engine are dropped, and the new listener goes on before
    // loadDesc, so the trace covers this scene from its load onwards.
    trace.clear();
    engine->trace().addListener([this](const std::string& line) {
      // Cuts the first two space-separated fields, so a line such as "57 8 load 9" is stored as
      // "load 9" and tests can compare events without their timing.
      const auto first = line.find(' ');
      trace.push_back(line.substr(line.find(' ', first + 1) + 1));
    });
    std::string error;
    // ASSERT_TRUE cannot be used in a constructor, so a failed load is recorded with its message
    // and the test carries on.
    EXPECT_TRUE(engine->loadDesc(8, parseSceneText(json, "frame.json"), &error)) << error;
  }
  // The cast is unchecked: scene_9 must exist and its first behaviour must be a StageController,
  // as in kStage.
  StageController& controller() {
    return *static_cast<StageController*>(e().world().get(find("scene_9"))->behaviours[0].get());
  }
  // How many frames from now until `text` shows in the trace.
  int framesUntil(const std::string& text, int limit = 2000) {
    // Only lines added after this point count, so an earlier occurrence of the same text is not
    // matched. The result starts at 1 for the very next frame, and is -1 when the limit runs out.
    const std::size_t from = trace.size();
    for (int i = 1; i <= limit; ++i) {
      e().frame();
      for (std::size_t k = from; k < trace.size(); ++k) {
        if (trace[k].find(text) != std::string::npos) return i;
      }
    }
    return -1;
  }
};

// The names taskparticles and taskParticles differ only in case on purpose: the completion test
// checks that the celebration plays the first and leaves the second alone.
constexpr const char* kStage = R"({"objects": [
  {"name": "scene_9", "behaviours": [{"type": "WheelScene"}]},
  {"name": "nextButton", "sprite": {"art": "btn_next.svg", "size": [1.5, 1.5]}, "button": {"step": "nextButton"}},
  {"name": "taskparticles", "particles": {"sprite": "particle_star.svg"}},
  {"name": "taskParticles", "particles": {"sprite": "particle_star.svg"}},
  {"name": "finalSound", "sound": {"clip": "jingle.ogg"}},
  {"name": "dragingChain", "sound": {"clip": "chain.ogg", "loop": true}},
  {"name": "wheel1", "tags": ["wheels"], "sprite": {"art": "conveyor_wheel.svg"}},
  {"name": "wheel2", "tags": ["wheels"], "sprite": {"art": "conveyor_wheel.svg"}},
  {"name": "arrow", "scale": [1, 1, 1], "sprite": {"art": "arrow_down.svg"}, "behaviours": [{"type": "ArrowEffect"}]},
  {"name": "bob", "position": [2, 3], "sprite": {"art": "arrow_down.svg"}, "behaviours": [{"type": "DownArrowEffect"}]},
  {"name": "star", "sprite": {"art": "star_full.svg"}, "behaviours": [{"type": "BlinkEffect"}]}
]})";

TEST(Completion, TheNextButtonShowsTwoSecondsAfterTheCelebration) {
  FrameHarness h(kStage);
  h.frames(1);
  EXPECT_FALSE(h.stage().isButtonEnabled(h.find("nextButton")));
  EXPECT_EQ(h.stage().getSpriteColor(h.find("nextButton")).a, 0.0f);
  h.tapAt(h.stage().getPosition(h.find("nextButton")));
  EXPECT_TRUE(h.traced("tap nextButton ignored"));

  h.controller().finalCelebrations2();
  EXPECT_TRUE(h.traced("particles.play taskparticles"));
  EXPECT_FALSE(h.traced("particles.play taskParticles"));
  EXPECT_TRUE(h.traced("sound.play finalSound"));
  // Two seconds at 60 frames a second.
  EXPECT_EQ(h.framesUntil("step scene_9 shownextButton"), 120);
  EXPECT_TRUE(h.stage().isButtonEnabled(h.find("nextButton")));
  EXPECT_EQ(h.stage().getSpriteColor(h.find("nextButton")).a, 1.0f);

  h.tapAt(h.stage().getPosition(h.find("nextButton")));
  EXPECT_TRUE(h.traced("step scene_9 nextButton"));
  EXPECT_TRUE(h.traced("load 9"));
}

// The second celebration comes 30 frames in, while the first one's 120-frame wait is still
// running. Neither cancels the other, so the step is traced twice, and 200 further frames are
// enough for both.
TEST(Completion, CelebratingTwiceShowsTheButtonTwiceHarmlessly) {
  FrameHarness h(kStage);
  h.frames(1);
  h.controller().finalCelebrations2();
  h.frames(30);
  h.controller().finalCelebrations2();
  h.frames(200);
  EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "step scene_9 shownextButton"), 2);
  EXPECT_TRUE(h.stage().isButtonEnabled(h.find("nextButton")));
}

TEST(Wheels, TurnPauseResumeAndAnIdenticalRequestChangesNothingButTheSound) {
  FrameHarness h(kStage);
  h.frames(1);
  h.controller().rotatewheels();
  EXPECT_TRUE(h.traced("tween rotate wheel1 z=-1500 speed=200 easetype=linear looptype=loop"));
  h.frames(60);  // one second at 200 degrees a second
  const SceneObject w1 = h.find("wheel1");
  auto angle = [&] { return h.e().world().worldRotation(w1).z; };
  // The angle is not wrapped to a single turn: it reads -200 rather than 160, and the sign follows
  // the negative z target.
  EXPECT_NEAR(angle(), -200.0f, 0.01f);
  h.controller().pauseWheels();
  EXPECT_TRUE(h.traced("sound.stop dragingChain"));
  h.frames(30);
  EXPECT_NEAR(angle(), -200.0f, 0.01f);
  h.controller().rotatewheels();  // the same request: the paused tween stays paused
  h.frames(30);
  EXPECT_NEAR(angle(), -200.0f, 0.01f);
  h.controller().resumeWheels();
  h.frames(30);
  // Only the 30 frames after the resume add to the angle: half a second at 200 degrees a second
  // takes -200 to -300.
  EXPECT_NEAR(angle(), -300.0f, 0.01f);
  // One start for each of the two rotatewheels calls and one for resumeWheels, so the repeated
  // request is heard although the wheels stay still.
  EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "sound.play dragingChain"), 3);
}

TEST(AttentionEffects, ButtonEffectRocksAndScaleBtnEffectPulses) {
  FrameHarness h(kStage);
  h.frames(1);
  const SceneObject next = h.find("nextButton");
  h.stage().attach(next, "ButtonEffect");
  EXPECT_FALSE(h.traced("tween rotate nextButton"));  // it starts on the next frame
  h.frames(1);
  EXPECT_TRUE(h.traced("tween rotate nextButton z=-5 speed=45 easetype=linear looptype=pingPong"));
  EXPECT_NEAR(h.e().world().worldRotation(next).z, 5.0f, 1e-4f);
  // From +5 to -5 at 45 degrees a second, then back: it never leaves that range.
  float lo = 10, hi = -10;
  // Two seconds cover several swings, since 10 degrees at 45 a second takes about 0.22 s each way.
  for (int i = 0; i < 120; ++i) {
    h.frames(1);
    const float z = h.e().world().worldRotation(next).z;
    lo = std::min(lo, z);
    hi = std::max(hi, z);
  }
  EXPECT_NEAR(lo, -5.0f, 0.01f);
  // The angle moves 0.75 degrees a frame, so a sample can miss the upper turning point by nearly
  // that much; hence the wide tolerance.
  EXPECT_NEAR(hi, 5.0f, 0.8f);

  const SceneObject w2 = h.find("wheel2");
  // Unequal scales show that the pulse adds 0.1 to each axis: 3 becomes 3.1, where a 5 percent
  // factor would give 3.15.
  h.stage().setLocalScale(w2, {2, 3, 1});
  h.stage().attach(w2, "ScaleBtnEffect");
  h.frames(1);
  EXPECT_TRUE(h.traced("tween scale wheel2 x=2.1 y=3.1 time=0.5 easetype=easeOutElastic looptype=pingPong"));
  h.stage().tweenPause(w2);  // as a press does: frozen for good
  const Vec3 s = h.stage().getLocalScale(w2);
  h.frames(90);
  EXPECT_EQ(h.stage().getLocalScale(w2), s);
}

TEST(PlacedEffects, ArrowSqueezesAndBobsStopWhereTheyAre) {
  FrameHarness h(kStage);
  h.frames(1);  // the scene starts: effects issue their tweens
  const SceneObject arrow = h.find("arrow");
  h.frames(12);  // 0.2 s: squeezed to 0.98
  EXPECT_NEAR(h.stage().getLocalScale(arrow).x, 0.98f, 1e-4f);
  EXPECT_EQ(h.stage().getLocalScale(arrow).y, 1.0f);
  h.frames(12);  // 0.4 s: back at 1
  EXPECT_NEAR(h.stage().getLocalScale(arrow).x, 1.0f, 1e-4f);

  const SceneObject bob = h.find("bob");
  h.frames(7);
  h.stage().tweenStop(bob);
  const Vec3 p = h.stage().getPosition(bob);
  h.frames(60);
  EXPECT_EQ(h.stage().getPosition(bob), p);
  // Proves that the bob had really moved down from its starting height of 3; without this, an
  // effect that never ran would also pass the check above.
  EXPECT_LT(p.y, 3.0f);
}

TEST(PlacedEffects, BlinkWaitsAreRandomButRepeatWithTheSeed) {
  // Each call builds a fresh engine, so its random sequence starts from the seed alone. The lines
  // are kept whole, including the leading fields FrameHarness cuts, so comparing two runs also
  // compares when the blinks happened.
  auto blinks = [](std::uint32_t seed) {
    EngineConfig config;
    config.assetsDir = LOAF_FIXTURES "/game";
    config.seed = seed;
    Engine e(config, frameRegistry(), EngineServices{});
    std::vector<std::string> lines;
    e.trace().addListener([&](const std::string& l) {
      if (l.find("color star") != std::string::npos) lines.push_back(l);
    });
    e.loadDesc(8, parseSceneText(kStage, "frame.json"));
    for (int i = 0; i < 600; ++i) e.frame();
    return lines;
  };
  const auto a = blinks(4);
  EXPECT_GT(a.size(), 6u);  // off and on, at random half-periods under a second
  EXPECT_EQ(a, blinks(4));
  EXPECT_NE(a, blinks(5));
}

}  // namespace
}  // namespace loaf

namespace loaf {
namespace {

TEST(AdvertisingSetUp, RunsOncePerProcessAndTakesMissingIdsFromTheSettings) {
  const std::string scene = R"({"objects": [
    {"name": "ads", "behaviours": [{"type": "AdvertisementScript", "bannerUnitId": "banner-7"}]}
  ]})";
  // The list, the ad service and the settings are declared before the engine that is given
  // pointers to them, so they are destroyed after it.
  std::vector<std::string> calls;
  AdService ads(AdService::Network::house, [&](std::string_view ev, std::string_view op) {
    calls.push_back(std::string(ev) + " " + std::string(op));
  });
  Settings settings = Settings::defaults();
  EngineConfig config;
  config.assetsDir = LOAF_FIXTURES "/game";
  EngineServices services;
  services.ads = &ads;
  services.settings = &settings;
  Engine e(config, testing::testRegistry(), services);
  for (int visit = 0; visit < 2; ++visit) {  // the title, then the title again from the end scene
    ASSERT_TRUE(e.loadDesc(0, parseSceneText(scene, "ads.json")));
    for (int i = 0; i < 60; ++i) e.frame();
  }
  // Two visits leave a single set of calls, in this order. The scene supplies only the banner id,
  // so the interstitial id has to come from the settings.
  const std::vector<std::string> once{"ad prepareBanner", "ad prepareInterstitial", "ad.shown banner"};
  EXPECT_EQ(calls, once);
  EXPECT_EQ(ads.bannerUnitId, "banner-7");
  EXPECT_EQ(ads.interstitialUnitId, settings.interstitialUnitId);
  // The flag sits in the engine's game state, which outlasts a scene load; that is how the second
  // visit can tell the set-up is done.
  EXPECT_TRUE(dynamic_cast<GameManager&>(e.stage().gameState()).adSetUpDone);
}

}  // namespace
}  // namespace loaf
