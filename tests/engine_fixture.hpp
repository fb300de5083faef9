// A small engine built from an inline scene, with a probe behaviour that records what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/scene_behaviour.hpp"
#include "game.hpp"
#include "platform/engine/engine.hpp"

namespace loaf::testing {

// Events are whole strings in the order they came, and `count` matches them exactly: "hit a" is
// not counted in "hit ab".
struct ProbeLog {
  std::vector<std::string> events;
  void add(const std::string& e) { events.push_back(e); }
  int count(const std::string& e) const {
    int n = 0;
    for (const auto& x : events) n += x == e;
    return n;
  }
};

// One log for the whole process, shared by every file that includes this header. EngineHarness
// empties it, so building a second harness in a test wipes what the first one recorded.
inline ProbeLog& probeLog() {
  static ProbeLog log;
  return log;
}

class Probe : public SceneBehaviour {
 public:
  Probe() {
    step("hit", &Probe::hit);
    step("withArg", &Probe::withArg);
    routine("waiting", &Probe::waiting);
  }
  void start() override { probeLog().add("start " + stage().nameOf(self())); }
  void onPress() override { probeLog().add("press " + stage().nameOf(self())); }
  void onCarry() override { probeLog().add("carry " + stage().nameOf(self())); }
  void onRelease() override { probeLog().add("release " + stage().nameOf(self())); }
  void hit() { probeLog().add("hit " + stage().nameOf(self())); }
  void withArg(int n) { probeLog().add("arg " + std::to_string(n)); }
  // Logs only after the wait of one second, so while "waited" is missing the sequence has not got
  // past it.
  Sequence waiting() {
    co_await wait(1.0);
    probeLog().add("waited " + stage().nameOf(self()));
  }
  // Steps for tests to reach behaviour-owned timing.
  void later(double s) { callLater("hit", s); }
  void run(std::string_view name) { startSequence(name); }
};

class ProbeController : public Probe {};

// Built on first use and then shared by every harness; anything a test adds to it stays for the
// tests that run later in the process.
inline BehaviourRegistry& testRegistry() {
  static BehaviourRegistry r = [] {
    BehaviourRegistry reg;
    registerGameBehaviours(reg);
    reg.add<Probe>("Probe");
    reg.add<ProbeController>("ProbeController", {}, {}, {}, true);
    return reg;
  }();
  return r;
}

struct EngineHarness {
  std::unique_ptr<Engine> engine;
  std::vector<std::string> trace;

  // The log is emptied and the trace listener added before the scene loads, so what the load
  // itself emits is kept. The listener holds `this`, so a harness must not be moved.
  explicit EngineHarness(const std::string& sceneJson, int index = 5, std::uint32_t seed = 1) {
    probeLog().events.clear();
    EngineConfig config;
    config.assetsDir = LOAF_FIXTURES "/game";
    config.seed = seed;
    engine = std::make_unique<Engine>(config, testRegistry(), EngineServices{});
    engine->trace().addListener([this](const std::string& line) {
      const auto first = line.find(' ');
      // In "0.517 0 tap play" the second space is at 7, so the text from 8 on, "tap play", is
      // kept. Without a second space npos + 1 is 0 and the whole line stays.
      trace.push_back(line.substr(line.find(' ', first + 1) + 1));  // without "T S "
    });
    std::string error;
    EXPECT_TRUE(engine->loadDesc(index, parseSceneText(sceneJson, "inline.json"), &error)) << error;
  }

  Engine& e() { return *engine; }
  Stage& stage() { return engine->stage(); }
  SceneObject find(const std::string& name) { return engine->world().findAny(name); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->frame();
  }
  // The press and the release are two frames at one screen point, worked out before the first of
  // them.
  void tapAt(const Vec3& world) {
    const Vec3 s = engine->worldToScreen(world);
    engine->frame({{PointerEvent::Kind::down, s.x, s.y}});
    engine->frame({{PointerEvent::Kind::up, s.x, s.y}});
  }
  bool traced(const std::string& text) const {
    for (const auto& l : trace) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The name must be that of an object in the world. A ProbeController is found too, and null
  // means the object carries neither.
  Probe* probeOn(const std::string& name) {
    Object* o = engine->world().get(find(name));
    for (auto& b : o->behaviours) {
      if (auto* p = dynamic_cast<Probe*>(b.get())) return p;
    }
    return nullptr;
  }
};

}  // namespace loaf::testing
