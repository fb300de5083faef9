// The windowed game: the loop on a scripted host (pointer mapping, one finger, going away and coming
// back, fixed steps, developer keys), the real SDL window driven with synthetic events, the whole
// program started in a window, and sound on SDL_mixer.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game.hpp"
#include "platform/backends/sdl/app.hpp"
#include "platform/backends/sdl/mixer_audio.hpp"
#include "platform/backends/sdl/sdl_app.hpp"
#include "platform/backends/sdl/sdl_host.hpp"
#include "platform/backends/sdl/software_target.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/registry.hpp"
#include "platform/stage.hpp"
#include "temp_dir.hpp"

namespace loaf {
namespace {

namespace fs = std::filesystem;
using K = PointerEvent::Kind;
using D = RawPointer::Device;

const std::string kAssets = LOAF_FIXTURES "/render";

// The window draws with whatever renderer the display offers (Mesa's GL under Xvfb), under the
// sanitizers too: the host keeps the GL driver loaded until the end, so the leak check sees what the
// driver holds as held, not lost.
void useDisplay() {
  if (std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "x11", 1);
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// Follows the pointer while carried, the simplest carrying there is.
class Follow : public Behaviour {
 public:
  void onCarry() override {
    const Vec3 s = stage().pointerScreen();
    stage().setPosition(object(), stage().pointerToWorld(s.x, s.y, 0));
  }
};

// Carries its object with the finger and puts it back when let go, with the pick and drop sounds.
class Carry : public Behaviour {
 public:
  void onPress() override {
    home_ = stage().getPosition(object());
    const Vec3 s = stage().pointerScreen();
    grip_ = home_ - stage().pointerToWorld(s.x, s.y, 0);
    stage().playSound(stage().find("pick"));
  }
  void onCarry() override {
    const Vec3 s = stage().pointerScreen();
    stage().setPosition(object(), stage().pointerToWorld(s.x, s.y, 0) + grip_);
  }
  void onRelease() override {
    stage().playSound(stage().find("drop"));
    stage().setPosition(object(), home_);
  }

 private:
  Vec3 home_;
  Vec3 grip_;
};

// Counts what reaches the audio device.
class CountingAudio : public AudioOut {
 public:
  void play(std::uint64_t, const SoundDesc&) override { ++plays; }
  void stop(std::uint64_t) override {}
  void pauseAll() override { ++pauses; }
  void resumeAll() override { ++resumes; }
  int plays = 0, pauses = 0, resumes = 0;
};

const char* kScene = R"({"objects": [
  {"name": "go", "position": [2, 1], "sprite": {"art": "square.svg", "size": [1.5, 1.5]}, "button": {"step": "go"}},
  {"name": "crate", "position": [-3, -1], "sprite": {"art": "square.svg", "size": [1.5, 1.5]}, "collider": {},
   "behaviours": [{"type": "Follow"}]}]})";

// The loop on a scripted host, with an engine that traces into `lines`.
struct LoopRig {
  BehaviourRegistry registry;
  NullHost host;
  CountingAudio audio;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<App> app;
  std::vector<std::string> lines;

  // The inline scene above, or scene `file` of the fixture's assets.
  explicit LoopRig(AppConfig config = {}, int width = 1280, int height = 720, int file = -1) {
    registry.add<Follow>("Follow");
    host.width = width;
    host.height = height;
    host.out = &audio;
    EngineConfig ec;
    ec.assetsDir = kAssets;
    EngineServices services;
    services.audio = &audio;
    engine = std::make_unique<Engine>(ec, registry, services);
    engine->trace().addListener([this](const std::string& line) {
      lines.push_back(line.substr(line.find(' ', line.find(' ') + 1) + 1));
    });
    std::string error;
    if (file >= 0) {
      EXPECT_TRUE(engine->loadNow(file, &error)) << error;
    } else {
      EXPECT_TRUE(engine->loadDesc(7, parseSceneText(kScene, "inline"), &error)) << error;
    }
    app = std::make_unique<App>(host, *engine, config);
  }
  // Where a world point lies in the host's drawable pixels.
  Vec3 drawable(const Vec3& world) const {
    const Vec3 s = engine->worldToScreen(world);
    return {s.x + static_cast<float>(app->viewport().x), s.y + static_cast<float>(app->viewport().y), 0};
  }
  Vec3 at(const std::string& name) const { return engine->world().worldPosition(engine->world().find(name)); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      host.clock += 1.0 / 60;
      app->frame();
    }
  }
  int count(const std::string& line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
};

TEST(Loop, TapsLandOnTheButtonWhateverTheWindowsShape) {
  const std::pair<int, int> drawables[] = {{1280, 720}, {1000, 1000}, {3000, 900}, {2560, 1440}};
  for (auto [w, h] : drawables) {
    LoopRig rig({}, w, h);
    rig.frames(1);  // the viewport follows the drawable
    EXPECT_EQ(rig.app->viewport(), fitViewport(w, h)) << w << "x" << h;
    EXPECT_EQ(rig.engine->viewportHeight(), fitViewport(w, h).height);
    const Vec3 p = rig.drawable({2, 1, 0});
    rig.host.pointer(D::mouse, K::down, p.x, p.y);
    rig.frames(1);
    rig.host.pointer(D::mouse, K::up, p.x, p.y);
    rig.frames(1);
    EXPECT_EQ(rig.count("tap go"), 1) << w << "x" << h;
  }
}

TEST(Loop, APressInTheBarsIsOutsideThePlayArea) {
  LoopRig rig({}, 1000, 1000);  // bars of 125 pixels above and below
  rig.frames(1);
  rig.host.pointer(D::mouse, K::down, 500, 60);
  rig.frames(1);
  const Vec3 w = rig.engine->screenToWorld(rig.engine->pointerScreen().x, rig.engine->pointerScreen().y);
  EXPECT_GT(w.y, rig.engine->world().halfHeight());
}

struct FingerCase {
  const char* fact;
  std::vector<RawPointer> in;
  std::vector<PointerEvent> out;
};

RawPointer finger(K kind, std::int64_t id, float x) {
  return {D::finger, kind, id, x, 0};
}
RawPointer mouse(K kind, float x) {
  return {D::mouse, kind, 0, x, 0};
}

TEST(Pointer, FollowsTheFirstFingerDownUntilItLifts) {
  const FingerCase cases[] = {
      {"a second finger neither moves nor lifts the first",
       {finger(K::down, 1, 10), finger(K::down, 2, 50), finger(K::move, 2, 60), finger(K::up, 2, 60),
        finger(K::move, 1, 20), finger(K::up, 1, 20)},
       {{K::down, 10, 0}, {K::move, 20, 0}, {K::up, 20, 0}}},
      {"a finger still down when the first lifts starts nothing",
       {finger(K::down, 1, 10), finger(K::down, 2, 50), finger(K::up, 1, 10), finger(K::move, 2, 70),
        finger(K::up, 2, 70), finger(K::down, 3, 90)},
       {{K::down, 10, 0}, {K::up, 10, 0}, {K::down, 90, 0}}},
      {"the mouse does not break in on a finger",
       {finger(K::down, 1, 10), mouse(K::down, 40), mouse(K::move, 45), mouse(K::up, 45),
        finger(K::up, 1, 12)},
       {{K::down, 10, 0}, {K::up, 12, 0}}},
      {"the mouse hovers, presses and lifts",
       {mouse(K::move, 5), mouse(K::down, 6), mouse(K::move, 7), mouse(K::up, 8), mouse(K::up, 9)},
       {{K::move, 5, 0}, {K::down, 6, 0}, {K::move, 7, 0}, {K::up, 8, 0}}},
      {"a lift nobody pressed is nothing", {finger(K::up, 4, 1), finger(K::move, 4, 2)}, {}},
  };
  for (const FingerCase& c : cases) {
    PointerTracker t;
    std::vector<PointerEvent> got;
    for (const RawPointer& p : c.in) {
      if (auto e = t.feed(p)) got.push_back(*e);
    }
    ASSERT_EQ(got.size(), c.out.size()) << c.fact;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, c.out[i].kind) << c.fact << " #" << i;
      EXPECT_FLOAT_EQ(got[i].x, c.out[i].x) << c.fact << " #" << i;
    }
  }
}

TEST(Loop, ADragKeepsGoingWhileASecondFingerTapsAButton) {
  LoopRig rig;
  rig.frames(1);
  const Vec3 from = rig.drawable({-3, -1, 0});
  const Vec3 to = rig.drawable({0, -2, 0});
  const Vec3 button = rig.drawable({2, 1, 0});
  rig.host.pointer(D::finger, K::down, from.x, from.y, 1);
  rig.frames(1);
  rig.host.pointer(D::finger, K::down, button.x, button.y, 2);
  rig.host.pointer(D::finger, K::move, to.x, to.y, 1);
  rig.host.pointer(D::finger, K::up, button.x, button.y, 2);
  rig.frames(2);
  EXPECT_NEAR(rig.at("crate").x, 0, 0.01);
  EXPECT_NEAR(rig.at("crate").y, -2, 0.01);
  EXPECT_EQ(rig.count("tap go"), 0);
  rig.host.pointer(D::finger, K::up, to.x, to.y, 1);
  rig.frames(1);
  EXPECT_FALSE(rig.engine->pointerDown());
}

TEST(Loop, OutOfSightTheGameStopsAndWaitsThenCarriesOnWhereItWas) {
  LoopRig rig;
  rig.frames(3);
  const auto frame = rig.engine->clock().frame;
  const int presents = rig.host.presents;
  rig.host.push(AppEvent::Kind::hide, AppEvent::window);
  rig.frames(1);
  EXPECT_TRUE(rig.app->paused());
  EXPECT_EQ(rig.audio.pauses, 1);
  const int waits = rig.host.waits;
  rig.frames(5);          // nothing happens: each pass waits for an event
  rig.host.clock += 100;  // a long time away
  EXPECT_EQ(rig.engine->clock().frame, frame);
  EXPECT_EQ(rig.host.presents, presents);
  EXPECT_EQ(rig.host.waits, waits + 5);
  rig.host.push(AppEvent::Kind::show, AppEvent::window);
  rig.frames(1);
  EXPECT_FALSE(rig.app->paused());
  EXPECT_EQ(rig.audio.resumes, 1);
  EXPECT_LE(rig.engine->clock().frame, frame + 1) << "no catching up on the time away";
  EXPECT_EQ(rig.host.presents, presents + 1);
}

TEST(Loop, EveryReasonToBeAwayMustEndBeforeTheGameGoesOn) {
  LoopRig rig;
  rig.frames(1);
  rig.host.push(AppEvent::Kind::hide, AppEvent::window);
  rig.host.push(AppEvent::Kind::hide, AppEvent::background);
  rig.frames(1);
  rig.host.push(AppEvent::Kind::show, AppEvent::window);
  rig.frames(1);
  EXPECT_TRUE(rig.app->paused());
  rig.host.push(AppEvent::Kind::show, AppEvent::background);
  rig.frames(1);
  EXPECT_FALSE(rig.app->paused());
  EXPECT_EQ(rig.audio.pauses, 1);
  EXPECT_EQ(rig.audio.resumes, 1);
}

TEST(Loop, AFingerDownWhenTheGameGoesAwayIsLiftedOnReturn) {
  LoopRig rig;
  rig.frames(1);
  const Vec3 from = rig.drawable({-3, -1, 0});
  rig.host.pointer(D::finger, K::down, from.x, from.y, 1);
  rig.frames(1);
  ASSERT_TRUE(rig.engine->pointerDown());
  rig.host.push(AppEvent::Kind::hide, AppEvent::background);
  rig.host.pointer(D::finger, K::up, from.x, from.y, 1);  // lost while away
  rig.frames(1);
  rig.host.push(AppEvent::Kind::show, AppEvent::background);
  rig.frames(2);
  EXPECT_FALSE(rig.engine->pointerDown());
}

TEST(StepClock, FixedStepsOnTheRealClockAtMostFiveAFrame) {
  struct Case {
    double dt;
    int steps;
  };
  // After the first call: frames of various lengths, in order.
  const Case cases[] = {{1.0 / 60, 1}, {0.004, 0},    {0.013, 1}, {1.0 / 30, 2},
                        {1.0, 5},      {1.0 / 60, 1}, {0.0, 0}};
  StepClock clock;
  double now = 10;
  EXPECT_EQ(clock.advance(now), 1);
  for (const Case& c : cases) {
    now += c.dt;
    EXPECT_EQ(clock.advance(now), c.steps) << "after " << c.dt << " s";
  }
  clock.reset(now + 50);
  EXPECT_EQ(clock.advance(now + 50 + 1.0 / 60), 1);
}

TEST(Loop, EngineStepsFollowTheClockAndInputWaitsForAStep) {
  LoopRig rig;
  rig.app->frame();  // the first frame runs one step
  const auto start = rig.engine->clock().frame;
  rig.host.clock += 0.005;  // a fast display: no step is due yet
  const Vec3 p = rig.drawable({2, 1, 0});
  rig.host.pointer(D::mouse, K::down, p.x, p.y);
  rig.app->frame();
  EXPECT_EQ(rig.engine->clock().frame, start);
  EXPECT_FALSE(rig.engine->pointerDown());
  rig.host.clock += 0.012;
  rig.app->frame();
  EXPECT_EQ(rig.engine->clock().frame, start + 1);
  EXPECT_TRUE(rig.engine->pointerDown());
  EXPECT_EQ(rig.host.presents, 3);
}

TEST(Loop, DeveloperKeysToggleTheOverlayReloadTheSceneAndSaveScreenshots) {
  AppConfig config;
  config.screenshotDir = "/tmp/shots";
  LoopRig rig(config, 1280, 720, 1);
  rig.frames(1);
  auto overlayShown = [&rig] {
    for (const auto& c : rig.host.painter.of(NullPainter::Call::Kind::text)) {
      if (c.what.rfind("sequences:", 0) == 0) return true;
    }
    return false;
  };
  EXPECT_FALSE(overlayShown());
  rig.host.key(AppEvent::Key::overlay);
  rig.frames(1);
  EXPECT_TRUE(overlayShown());
  rig.host.key(AppEvent::Key::overlay);
  rig.frames(1);
  EXPECT_FALSE(overlayShown());

  const SceneObject before = rig.engine->world().find("go");
  rig.host.key(AppEvent::Key::reload);
  rig.frames(1);
  EXPECT_FALSE(rig.engine->world().alive(before));
  EXPECT_TRUE(rig.engine->world().find("go").valid());
  EXPECT_EQ(rig.count("sound.play beep"), 2) << "the scene was built again from its file";

  rig.host.key(AppEvent::Key::screenshot);
  rig.frames(1);
  ASSERT_EQ(rig.host.screenshots.size(), 1u);
  EXPECT_EQ(rig.host.screenshots[0].rfind("/tmp/shots/", 0), 0u);
}

TEST(Loop, QuitEndsTheLoopAndTheFirstFrameCanBeTheLast) {
  LoopRig rig;
  EXPECT_TRUE(rig.app->frame());
  rig.host.push(AppEvent::Kind::quit);
  EXPECT_FALSE(rig.app->frame());

  AppConfig once;
  once.exitAfterFirstFrame = true;
  LoopRig quick(once);
  EXPECT_FALSE(quick.app->frame());
  EXPECT_EQ(quick.host.presents, 1);
  EXPECT_EQ(quick.engine->clock().frame, 1);
}

// ---- The real window ----

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    // Under Xvfb (or any display) use it; otherwise whatever SDL is told (the tests' dummy driver).
    useDisplay();
    prefs =
        (fs::temp_directory_path() / ("loaf_window_prefs_" + std::to_string(::getpid()) + ".json")).string();
    fs::remove(prefs);
  }
  void TearDown() override { fs::remove(prefs); }

  // Opens the window on a fixture scene, or on a scene of the game with its settings; false (and the
  // test skipped) when there is no video. Pages go to the stand-in, which records them, unless the
  // test is about the system's own opener.
  bool open(int scene, const std::string& shots = ".", const std::string& gameSettings = "",
            bool systemOpener = false, int width = 640, int height = 360) {
    WindowOptions o;
    o.app.screenshotDir = shots;
    if (gameSettings.empty()) {
      // The fixture's scenes are drawing and input fixtures, not scenes of the game: no scene checks.
      o.session.registerGame = [](BehaviourRegistry& r) {
        registerGameBehaviours(r);
        r.sceneCheck = nullptr;
      };
      o.session.assetsDir = kAssets;
    } else {
      o.session.registerGame = registerGameBehaviours;
      o.session.assetsDir = LOAF_SOURCE_ASSETS;
      o.session.settingsFile = gameSettings;
    }
    if (!systemOpener) {
      o.openUrl = [this](const std::string& url) {
        pages.push_back(url);
        return true;
      };
    }
    o.session.prefsFile = prefs;
    o.session.extraBehaviours = [](BehaviourRegistry& r) { r.add<Carry>("Carry"); };
    o.scene = scene;
    o.width = width;
    o.height = height;
    o.app.fixedSteps = 1;
    std::string error;
    int status = 0;
    if (!app.init(o, error, status)) {
      EXPECT_EQ(status, 1) << error;
      return false;
    }
    app.engine().trace().addListener([this](const std::string& line) {
      lines.push_back(line.substr(line.find(' ', line.find(' ') + 1) + 1));
    });
    // The display's real pointer goes out of the window, so only our synthetic events move the game's
    // pointer: otherwise the window system's own enter and motion events, which may come late on a busy
    // machine, put it wherever the real pointer happens to be.
    SDL_WarpMouseGlobal(0, 0);
    for (int i = 0; i < 3; ++i) app.frame();  // whatever the window system says first
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
    return true;
  }
  bool traced(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  Vec3 windowAt(const std::string& name) {
    return app.windowPoint(app.engine().world().worldPosition(app.engine().world().find(name)));
  }

  // A tap on an object of the scene, through SDL's queue.
  void tap(const std::string& name) {
    const Vec3 p = windowAt(name);
    app.pushMouse(K::down, p.x, p.y);
    app.frame();
    app.pushMouse(K::up, p.x, p.y);
    app.frame();
  }

  SdlApp app;
  std::vector<std::string> lines;
  std::vector<std::string> pages;  // what the stand-in for the browser was given
  std::string prefs;
};

TEST_F(Window, AMouseTapAndAFingerTapReachTheButton) {
  if (!open(1)) GTEST_SKIP() << "no video here";
  const Vec3 p = windowAt("go");
  app.pushMouse(K::move, p.x, p.y);
  app.pushMouse(K::down, p.x, p.y);
  app.frame();
  app.pushMouse(K::up, p.x, p.y);
  app.frame();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "tap go"), 1);
  app.pushFinger(K::down, 7, p.x, p.y);
  app.frame();
  app.pushFinger(K::up, 7, p.x, p.y);
  app.frame();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "tap go"), 2);
}

// A window of another shape than the scene's has bars; a finger must land where it touches all the
// same, on buttons far from the middle (where a wrong offset shows most) and never through a bar.
class WindowShape : public Window, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(WindowShape, AFingerLandsWhereItTouchesAndNotFromTheBars) {
  const auto [w, h] = GetParam();
  if (!open(3, ".", "", false, w, h)) GTEST_SKIP() << "no video here";
  int ww = 0, wh = 0;
  SDL_GetWindowSize(app.host().window(), &ww, &wh);
  if (ww != w || wh != h) GTEST_SKIP() << "the window system made the window " << ww << "x" << wh;
  const Viewport vp = app.app().viewport();
  EXPECT_EQ(vp, fitViewport(w, h));
  std::int64_t finger = 10;
  auto tapFinger = [&](float x, float y) {
    app.pushFinger(K::down, ++finger, x, y);
    app.frame();
    app.pushFinger(K::up, finger, x, y);
    app.frame();
  };
  for (const char* name : {"upLeft", "downRight"}) {
    const Vec3 p = windowAt(name);
    tapFinger(p.x, p.y);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("tap ") + name), 1) << name << " by finger";
    app.pushMouse(K::down, p.x, p.y);
    app.frame();
    app.pushMouse(K::up, p.x, p.y);
    app.frame();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("tap ") + name), 2) << name << " by mouse";
  }
  // In the bars, beside the buttons: above and below, or left and right of the picture.
  int dw = 0, dh = 0;
  app.host().drawableSize(dw, dh);
  const float sx = static_cast<float>(ww) / static_cast<float>(dw);
  const float sy = static_cast<float>(wh) / static_cast<float>(dh);
  const Vec3 a = windowAt("upLeft");
  const Vec3 b = windowAt("downRight");
  if (vp.y > 4) {
    tapFinger(a.x, static_cast<float>(vp.y) * sy * 0.5f);
    tapFinger(b.x, static_cast<float>(wh) - static_cast<float>(vp.y) * sy * 0.5f);
  }
  if (vp.x > 4) {
    tapFinger(static_cast<float>(vp.x) * sx * 0.5f, a.y);
    tapFinger(static_cast<float>(ww) - static_cast<float>(vp.x) * sx * 0.5f, b.y);
  }
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("tap ", 0) == 0; }),
      4)
      << "a finger in a bar reached a button";
}

// The picture's own shape, bars above and below (a squarish window), and bars at the sides.
INSTANTIATE_TEST_SUITE_P(Shapes, WindowShape,
                         ::testing::Values(std::pair{640, 360}, std::pair{400, 400}, std::pair{960, 300}));

TEST_F(Window, ThePointerFollowsTheMouseAndTheFirstFinger) {
  if (!open(1)) GTEST_SKIP() << "no video here";
  Engine& e = app.engine();
  auto pointerWorld = [&e] { return e.screenToWorld(e.pointerScreen().x, e.pointerScreen().y); };
  const Vec3 a = app.windowPoint({-5, 2, 0});
  const Vec3 b = app.windowPoint({4, -3, 0});
  app.pushMouse(K::move, a.x, a.y);
  app.frame();
  EXPECT_NEAR(pointerWorld().x, -5, 0.05);
  EXPECT_NEAR(pointerWorld().y, 2, 0.05);
  app.pushFinger(K::down, 1, a.x, a.y);
  app.pushFinger(K::move, 1, b.x, b.y);
  app.pushFinger(K::down, 2, a.x, a.y);
  app.pushFinger(K::move, 2, a.x, a.y);  // a second finger does not take the pointer
  app.frame();
  EXPECT_TRUE(e.pointerDown());
  EXPECT_NEAR(pointerWorld().x, 4, 0.05);
  EXPECT_NEAR(pointerWorld().y, -3, 0.05);
  app.pushFinger(K::up, 2, a.x, a.y);
  app.frame();
  EXPECT_TRUE(e.pointerDown()) << "the second finger lifting does not end the first one's press";
  app.pushFinger(K::up, 1, b.x, b.y);
  app.frame();
  EXPECT_FALSE(e.pointerDown());
}

TEST_F(Window, F12SavesWhatTheWindowShows) {
  const testing::TempDir shotsDir("loaf_shots");
  const fs::path& dir = shotsDir.path();
  if (!open(1, dir.string())) GTEST_SKIP() << "no video here";
  ::testing::internal::CaptureStdout();
  app.pushKey(AppEvent::Key::screenshot);
  app.frame();
  ::testing::internal::GetCapturedStdout();
  std::vector<fs::path> shots;
  for (const auto& f : fs::directory_iterator(dir)) shots.push_back(f.path());
  ASSERT_EQ(shots.size(), 1u);
  Image img;
  std::string error;
  ASSERT_TRUE(readPng(shots[0].string(), img, error)) << error;
  EXPECT_EQ(img.width, app.engine().viewportWidth());
  EXPECT_EQ(img.height, app.engine().viewportHeight());
  // The button's green where the button is, the scene's background beside it.
  const Vec3 go = app.engine().worldToScreen({-4, 0, 0});
  const Image::Pixel g = img.at(static_cast<int>(go.x), static_cast<int>(go.y));
  EXPECT_NEAR(g.r, 77, 3);
  EXPECT_NEAR(g.g, 179, 3);
  EXPECT_NEAR(g.b, 77, 3);
  const Vec3 bg = app.engine().worldToScreen({3, 3, 0});
  const Image::Pixel b = img.at(static_cast<int>(bg.x), static_cast<int>(bg.y));
  EXPECT_NEAR(b.r, 230, 3);
  EXPECT_NEAR(b.b, 204, 3);
}

// The title's store button in a real window: the page goes to the stand-in, never to the desktop.
TEST_F(Window, APageGoesToTheBrowsersStandInNeverToTheDesktop) {
  if (!open(0, ".", LOAF_FIXTURES "/game/no_parental_gate.json")) GTEST_SKIP() << "no video here";
  for (int i = 0; i < 90; ++i) app.frame();  // the title's buttons come in
  tap("rate_us");
  EXPECT_EQ(pages, std::vector<std::string>{app.session().settings().storeUrl});
  EXPECT_TRUE(traced("url " + app.session().settings().storeUrl));
}

#if defined(__linux__)
// The window's own opener is xdg-open, whose end says whether the page opened: here a stand-in of it
// on PATH that records the address and ends as told, so that nothing reaches the desktop.
TEST_F(Window, TheSystemOpenerSaysWhetherThePageOpened) {
  if (!open(1, ".", "", true)) GTEST_SKIP() << "no video here";
  const testing::TempDir bin("loaf_opener");
  const fs::path asked = bin / "asked.txt";
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  struct Case {
    const char* name;
    const char* script;  // "": no xdg-open at all
    bool opened;
  };
  const Case cases[] = {
      {"handed to the browser", "echo \"$1\" >> \"${0%/*}/asked.txt\"; exit 0", true},
      {"no browser to hand it to", "echo \"$1\" >> \"${0%/*}/asked.txt\"; exit 3", false},
      {"no xdg-open", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(bin / "xdg-open");
    if (*c.script) {
      std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << c.script << "\n";
      fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    }
    setenv("PATH", bin.path().c_str(), 1);
    ::testing::internal::CaptureStderr();
    bool opened = false;
    bool answered = false;
    app.host().openUrl("https://example.org/store", [&](bool ok) {
      opened = ok;
      answered = true;
    });
    EXPECT_TRUE(answered);  // on the desktop the answer comes at once
    const std::string said = ::testing::internal::GetCapturedStderr();
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(said.find("loaf: warning: the page https://example.org/store did not open: "),
              opened ? std::string::npos : 0u)
        << said;
  }
  std::ifstream in(asked);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "https://example.org/store\nhttps://example.org/store\n");
}
#endif

TEST_F(Window, ADragMovesAnObjectWithACollider) {
  if (!open(1)) GTEST_SKIP() << "no video here";
  app.engine().requestLoad(2);
  app.frame();
  const Vec3 start = app.engine().world().worldPosition(app.engine().world().find("crate"));
  const Vec3 from = windowAt("crate");
  const Vec3 to = app.windowPoint(start + Vec3{-2, 1, 0});
  app.pushMouse(K::down, from.x, from.y);
  app.frame();
  for (int i = 1; i <= 10; ++i) {
    app.pushMouse(K::move, from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10);
    app.frame();
  }
  app.pushFinger(K::down, 3, 5, 5);  // a second finger changes nothing
  app.frame();
  const Vec3 carried = app.engine().world().worldPosition(app.engine().world().find("crate"));
  EXPECT_NEAR(carried.x, start.x - 2, 0.05);
  EXPECT_NEAR(carried.y, start.y + 1, 0.05);
  app.pushFinger(K::up, 3, 5, 5);
  app.pushMouse(K::up, to.x, to.y);
  app.frame();
  app.frame();
  EXPECT_TRUE(traced("sound.play pick"));
  EXPECT_TRUE(traced("sound.play drop"));
}

TEST_F(Window, MinimisedTheGameSleepsUntilRestored) {
  if (!open(1)) GTEST_SKIP() << "no video here";
  const auto frame = app.engine().clock().frame;
  app.pushWindow(SdlApp::Window::minimized);
  app.frame();
  ASSERT_TRUE(app.app().paused());
  if (MixerAudio* mixer = app.host().mixer()) {
    EXPECT_TRUE(mixer->paused());
  }
  // Each pass now sleeps in SDL_WaitEvent until the window system says something (other windows on the
  // display may); a helper restores the window later. A loop that spun would make many thousands.
  std::atomic<bool> pushed{false};
  std::thread helper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pushed = true;
    app.pushWindow(SdlApp::Window::restored);
  });
  int passes = 0;
  while (app.app().paused() && passes < 100000) {
    app.frame();
    ++passes;
  }
  helper.join();
  EXPECT_TRUE(pushed) << "the game came back before the window did";
  EXPECT_LT(passes, 100);
  EXPECT_FALSE(app.app().paused());
  if (MixerAudio* mixer = app.host().mixer()) {
    EXPECT_FALSE(mixer->paused());
  }
  EXPECT_EQ(app.engine().clock().frame, frame + 1);

  app.pushBackground(true);
  app.frame();
  EXPECT_TRUE(app.app().paused());
  app.pushBackground(false);
  app.frame();
  EXPECT_FALSE(app.app().paused());
}

TEST_F(Window, QuitClosesCleanlyAndKeepsThePreferences) {
  if (!open(1)) GTEST_SKIP() << "no video here";
  app.engine().prefs().setInt("IsRated", 1);
  app.pushQuit();
  EXPECT_FALSE(app.frame());
  EXPECT_EQ(app.quit(), 0);
  std::ifstream in(prefs);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("IsRated"), std::string::npos) << text;
}

TEST_F(Window, ASceneThatCannotLoadDuringPlayLeavesTheGameWhereItWas) {
  if (!open(1)) GTEST_SKIP() << "no video here";
  const SceneObject go = app.engine().world().find("go");
  app.engine().stage().loadScene(9);  // the fixture has no scene 9
  EXPECT_TRUE(app.frame());
  EXPECT_TRUE(app.frame());
  EXPECT_EQ(app.engine().currentScene(), 1);
  EXPECT_TRUE(app.engine().world().alive(go));
  EXPECT_EQ(app.quit(), 0);
}

TEST_F(Window, ABadSceneOrSettingsFileIsExitStatusTwo) {
  WindowOptions o;
  o.session.registerGame = registerGameBehaviours;
  o.session.assetsDir = kAssets;
  o.scene = 9;  // the fixture has no scene 9
  std::string error;
  int status = 0;
  if (!app.init(o, error, status) && status == 1) GTEST_SKIP() << "no video here: " << error;
  EXPECT_EQ(status, 2);
  EXPECT_NE(error.find("scene_9.json"), std::string::npos) << error;
  app.quit();

  SdlApp other;
  o.scene = 1;
  o.session.settingsFile = LOAF_FIXTURES "/settings/not_json.json";
  status = 0;
  EXPECT_FALSE(other.init(o, error, status));
  EXPECT_EQ(status, 2);
  EXPECT_NE(error.find("not_json.json"), std::string::npos) << error;
}

// The whole program, started in a window that closes after its first frame. It ends cleanly: under the
// sanitizers, a leak report at exit (in any library) would make its status 1.
TEST(Program, OpensAWindowDrawsAFrameAndExits) {
  const std::string prefs =
      (fs::temp_directory_path() / ("loaf_program_prefs_" + std::to_string(::getpid()) + ".json")).string();
  const std::string cache =
      (fs::temp_directory_path() / ("loaf_program_cache_" + std::to_string(::getpid()))).string();
  useDisplay();  // the program inherits the test's video and audio drivers
  auto run = [&prefs, &cache](const std::string& assets, const char* scene, std::string& out) {
    // The first frame's rasters are kept in a cache folder of the test's own, not the user's.
    const std::string cmd = "XDG_CACHE_HOME=" + cache +
                            " LOAF_EXIT_AFTER_FIRST_FRAME=1 LOAF_ASSETS=" + assets + " " + LOAF_BINARY +
                            " --prefs " + prefs + " --scene " + scene + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int raw = pclose(p);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  // The game's own title, then a folder without the scene asked for.
  std::string goodOut, badOut;
  const int good = run(LOAF_SOURCE_ASSETS, "0", goodOut);
  const int bad = run(kAssets, "9", badOut);
  fs::remove(prefs);
  fs::remove_all(cache);
  EXPECT_EQ(goodOut.find("LeakSanitizer"), std::string::npos) << goodOut;
  EXPECT_EQ(badOut.find("LeakSanitizer"), std::string::npos) << badOut;
  if (good == 1 && goodOut.find("LeakSanitizer") == std::string::npos) GTEST_SKIP() << "no video here";
  EXPECT_EQ(good, 0) << goodOut;
  EXPECT_EQ(bad, 2) << badOut;
}

// Started with no display and no video driver asked for, the window game says so and stops, instead of
// playing in SDL's off-screen fallback where nobody sees it.
TEST(Program, WithoutADisplayItSaysSoAndStops) {
  const std::string prefs =
      (fs::temp_directory_path() / ("loaf_nodisplay_prefs_" + std::to_string(::getpid()) + ".json")).string();
  const std::string cache =
      (fs::temp_directory_path() / ("loaf_nodisplay_cache_" + std::to_string(::getpid()))).string();
  const std::string cmd =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "
      "LOAF_EXIT_AFTER_FIRST_FRAME=1 XDG_CACHE_HOME='" +
      cache + "' '" LOAF_BINARY "' --prefs '" + prefs + "' 2>&1";
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = ::pclose(p);
  fs::remove(prefs);
  fs::remove_all(cache);
  ASSERT_TRUE(WIFEXITED(status));
  // A machine whose console SDL can draw on directly (a graphics card) has a display after all.
  if (WEXITSTATUS(status) == 0 && fs::exists("/dev/dri/card0")) GTEST_SKIP() << "a console display here";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(out.find("no display to open a window on"), std::string::npos) << out;
}

// ---- Sound ----

class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string why;
    audio = MixerAudio::open(kAssets + "/sound", &why);
    if (!audio) GTEST_SKIP() << "no audio device: " << why;
    // SDL_mixer marks a paused channel with the clock's tick, and reads a mark of 0 as not paused: the
    // tests begin once the clock has left 0, as the game always has.
    while (SDL_GetTicks() == 0) SDL_Delay(1);
  }
  static SoundDesc clip(const char* file, bool loop = false, float volume = 1.0f, bool music = false) {
    SoundDesc d;
    d.clip = file;
    d.loop = loop;
    d.volume = volume;
    d.music = music;
    return d;
  }
  // Waits (at most a few seconds) for a source's sound to end by itself.
  bool endsByItself(std::uint64_t source) {
    for (int i = 0; i < 300 && audio->playing(source); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !audio->playing(source);
  }
  std::unique_ptr<MixerAudio> audio;
};

TEST_F(Sound, EachSourceHasItsOwnChannelAndStopsAlone) {
  audio->play(1, clip("hum.wav", true));
  audio->play(2, clip("hum.wav", true));
  EXPECT_TRUE(audio->playing(1));
  EXPECT_TRUE(audio->playing(2));
  audio->stop(1);
  EXPECT_FALSE(audio->playing(1));
  EXPECT_TRUE(audio->playing(2));
  audio->play(2, clip("hum.wav", true));  // again: from the beginning, still one sound
  audio->stop(2);
  EXPECT_FALSE(audio->playing(2));
}

TEST_F(Sound, AFinishedSourceCannotStopTheOneThatTookItsChannel) {
  audio->play(1, clip("tick.wav"));
  ASSERT_TRUE(endsByItself(1));
  audio->play(2, clip("hum.wav", true));
  audio->stop(1);
  EXPECT_TRUE(audio->playing(2));
}

TEST_F(Sound, LoopingSoundsKeepPlayingOneShotsEnd) {
  audio->play(1, clip("tick.wav", true));
  audio->play(2, clip("tick.wav"));
  EXPECT_TRUE(endsByItself(2));
  EXPECT_TRUE(audio->playing(1));
}

TEST_F(Sound, MusicPlaysOnItsOwnStream) {
  audio->play(5, clip("hum.wav", true, 1.0f, true));
  audio->play(6, clip("tick.wav"));
  audio->stop(6);
  EXPECT_TRUE(audio->playing(5));
  audio->stop(5);
  EXPECT_FALSE(audio->playing(5));
}

TEST_F(Sound, VolumeIsTheSourcesTimesTheMasterAndMuteSilences) {
  audio->setMaster(0.5f, false);
  audio->play(1, clip("hum.wav", true, 0.5f));
  audio->play(2, clip("hum.wav", true, 0.5f, true));
  EXPECT_EQ(audio->volume(1), 32);
  EXPECT_EQ(audio->volume(2), 32);
  audio->setMaster(0.5f, true);
  EXPECT_EQ(audio->volume(1), 0);
  EXPECT_EQ(audio->volume(2), 0);
}

TEST_F(Sound, PausesNestAndCoverSoundsStartedWhilePaused) {
  audio->play(1, clip("hum.wav", true));
  audio->pauseAll();  // an ad covers the game
  audio->pauseAll();  // and the game goes to the background
  audio->play(2, clip("hum.wav", true));
  audio->play(3, clip("hum.wav", true, 1.0f, true));
  EXPECT_FALSE(audio->audible(1));
  EXPECT_FALSE(audio->audible(2));
  EXPECT_FALSE(audio->audible(3));
  audio->resumeAll();  // back in front, the ad still up
  EXPECT_FALSE(audio->audible(1));
  audio->resumeAll();
  EXPECT_TRUE(audio->audible(1));
  EXPECT_TRUE(audio->audible(2));
  EXPECT_TRUE(audio->audible(3));
}

TEST_F(Sound, AMissingFileIsSilenceAndOneWarning) {
  ::testing::internal::CaptureStderr();
  audio->play(1, clip("nowhere.wav"));
  audio->play(1, clip("nowhere.wav"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(audio->playing(1));
  EXPECT_NE(err.find("nowhere.wav"), std::string::npos);
  EXPECT_EQ(err.find("nowhere.wav"), err.rfind("nowhere.wav")) << err;
}

TEST(NoSoundDevice, MeansNoMixerAndNoError) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string why;
  const auto audio = MixerAudio::open(kAssets + "/sound", &why);
  if (before) {
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  EXPECT_EQ(audio, nullptr);
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace loaf
