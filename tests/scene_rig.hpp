// The shared rig for scene tests: one game in this process, started at a scene as the runner starts it,
// driven by scenario commands through the normal input path, with every trace line kept. A fault of scene
// code fails the test that caused it.
//
//   SceneRig game(2);
//   game.at(0.7);
//   game.run("tap truck_button\nwait 3.5");
//   EXPECT_TRUE(game.has("tap truck_button ignored"));
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frame/game_manager.hpp"
#include "game.hpp"
#include "platform/backends/headless/scenario.hpp"
#include "platform/engine/session.hpp"

namespace loaf::testing {

struct RigOptions {
  std::string assetsDir = LOAF_SOURCE_ASSETS;  // the game's own scenes by default
  std::string settingsFile{};                  // empty: the built-in defaults
  std::string ads = "none";
  std::uint32_t seed = 1;
  std::optional<std::uint32_t> secretSeed{};  // absent: `seed`
  int fps = 60;
  std::function<void(BehaviourRegistry&)> extraBehaviours = {};  // test behaviours beside the game's
  bool faultsExpected = false;           // tests of the faults themselves: kept in `faults`, not failures
  std::string prefsFile{};               // empty: in memory only
  std::vector<std::string> languages{};  // the system's preferred languages
  bool addToHomeScreen = false;          // a browser page that could be added to the home screen
  AudioOut* audio = nullptr;             // null: silence
};

class SceneRig {
 public:
  explicit SceneRig(int scene, RigOptions options = {}) {
    SessionConfig config;
    config.registerGame = registerGameBehaviours;
    config.extraBehaviours = options.extraBehaviours;
    config.assetsDir = options.assetsDir;
    config.settingsFile = options.settingsFile;
    config.ads = options.ads;
    config.seed = options.seed;
    config.secretSeed = options.secretSeed;
    config.fps = options.fps;
    config.prefsFile = options.prefsFile;
    config.languages = options.languages;
    config.addToHomeScreen = options.addToHomeScreen;
    session = std::make_unique<Session>(config, options.audio);
    Engine& engine = session->engine();
    engine.onFault = [this, expected = options.faultsExpected](const std::string& message) {
      faults.push_back(message);
      if (!expected) ADD_FAILURE() << "fault: " << message;
    };
    engine.trace().addListener([this](const std::string& line) {
      lines.push_back(line);
      platformFrameOf.push_back(session->engine().platformFrames());
    });
    engine.trace().setScene(scene);
    engine.trace().emit("load", scene);
    std::string error;
    EXPECT_TRUE(engine.loadNow(scene, &error)) << error;
    scenario = std::make_unique<Scenario>(engine, out);
  }

  std::unique_ptr<Session> session;
  std::unique_ptr<Scenario> scenario;
  std::ostringstream out;  // what `dump` prints
  std::vector<std::string> lines;
  std::vector<std::uint64_t> platformFrameOf;  // the platform frame each line was emitted in
  std::vector<std::string> faults;

  Engine& e() { return session->engine(); }
  Stage& stage() { return e().stage(); }
  GameManager& game() { return dynamic_cast<GameManager&>(stage().gameState()); }
  // By name, inactive objects too.
  SceneObject find(const std::string& name) { return stage().find(name); }
  Vec3 pos(const std::string& name) { return e().world().worldPosition(find(name)); }
  Vec3 scale(const std::string& name) { return stage().getLocalScale(find(name)); }
  Rect bounds(const std::string& name) { return stage().getBounds(find(name)); }
  // The object itself, for what the stage does not say (a local position, an emitter's state).
  const Object& object(const std::string& name) {
    const Object* o = e().world().get(find(name));
    EXPECT_NE(o, nullptr) << name;
    static const Object none;
    return o ? *o : none;
  }
  float alpha(const std::string& name) { return stage().getSpriteColor(find(name)).a; }
  int order(const std::string& name) { return stage().getSortingOrder(find(name)); }
  bool enabled(const std::string& name) { return stage().isButtonEnabled(find(name)); }
  double now() { return e().clock().now(); }

  // Scenario commands, one a line, through the normal input path.
  void run(const std::string& script) {
    std::istringstream in(script);
    std::string why;
    ASSERT_EQ(scenario->run(in, "inline", why), 0) << why;
  }
  // Frame by frame until game time reaches `t` (a full-screen ad holds game time, not frames).
  void until(double t) {
    for (int guard = 0; now() < t - 1e-9 && guard < 1000000; ++guard) scenario->step();
  }
  // When the current scene's controller started (the first frame after its load), stepping to it if
  // that has not happened yet.
  double started() {
    const std::string startLine = "start " + std::to_string(e().currentScene());
    for (int guard = 0; guard < 1000; ++guard) {
      for (std::size_t i = lines.size(); i-- > 0;) {
        if (event(i) == startLine) return timeOf(i);
      }
      frames(1);
    }
    ADD_FAILURE() << "scene " << e().currentScene() << " never started";
    return now();
  }
  // Until `t` game seconds after the current scene's start.
  void at(double t) { until(started() + t); }
  void frames(int n) { scenario->stepFrames(n); }
  // Frame by frame until a trace line equal to `exact` shows (at most `seconds`); false if it never did.
  bool waitFor(const std::string& exact, double seconds = 30) {
    const std::size_t from = lines.size();
    const double end = now() + seconds;
    while (now() < end) {
      for (std::size_t i = from; i < lines.size(); ++i) {
        if (event(i) == exact) return true;
      }
      scenario->step();
    }
    return false;
  }

  // The event part of line i ("tap play" from "0.517 0 tap play").
  std::string event(std::size_t i) const {
    const std::string& l = lines[i];
    return l.substr(l.find(' ', l.find(' ') + 1) + 1);
  }
  std::optional<std::size_t> indexOf(const std::string& exact, std::size_t from = 0) const {
    for (std::size_t i = from; i < lines.size(); ++i) {
      if (event(i) == exact) return i;
    }
    return std::nullopt;
  }
  bool has(const std::string& exact) const { return indexOf(exact).has_value(); }
  int count(const std::string& exact) const {
    int n = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) n += event(i) == exact;
    return n;
  }
  bool anyStartingWith(const std::string& prefix, std::size_t from = 0) const {
    for (std::size_t i = from; i < lines.size(); ++i) {
      if (event(i).rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  double timeOf(std::size_t i) const { return std::stod(lines[i]); }
  // The events right after the first line equal to `marker`.
  std::vector<std::string> after(const std::string& marker, std::size_t n, std::size_t from = 0) const {
    std::vector<std::string> got;
    const auto at = indexOf(marker, from);
    for (std::size_t i = at ? *at + 1 : lines.size(); i < lines.size() && got.size() < n; ++i)
      got.push_back(event(i));
    return got;
  }
};

}  // namespace loaf::testing
