// What answering every touch costs: a frame of a scene where most things are toys, a dozen faces breathe
// and blink and dozens of toys play; and one press finding its toy among them all.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "game.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/scene_file.hpp"

namespace {

// 120 toys in a grid, every tenth with a face, beside a marked button.
std::string toyScene() {
  const char* answers[] = {"squash", "hop",  "spin", "wiggle", "flap",
                           "honk",   "wink", "boop", "bounce", "sway"};
  nlohmann::json objects = nlohmann::json::array();
  for (int i = 0; i < 120; ++i) {
    nlohmann::json o = {{"name", "toy" + std::to_string(i)},
                        {"position", {-7.5 + (i % 15) * 1.05, -4.0 + (i / 15) * 1.05}},
                        {"sprite", {{"art", "sun.svg"}, {"size", {1.0, 1.0}}, {"order", i % 5}}}};
    o["behaviours"] = {{{"type", "Toy"}, {"answer", answers[i % 10]}}};
    if (i % 10 == 0) o["behaviours"].push_back({{"type", "Face"}, {"eyes", {{0.4, 0.53}, {0.6, 0.53}}}});
    objects.push_back(o);
  }
  objects.push_back({{"name", "go"},
                     {"position", {7, 4}},
                     {"sprite", {{"art", "btn_next.svg"}, {"size", {1.5, 1.5}}, {"order", 30}}},
                     {"button", {{"step", "next"}}},
                     {"behaviours", {{{"type", "PlayButtonTween"}}}}});
  return nlohmann::json{{"objects", objects}}.dump();
}

struct Toys {
  loaf::BehaviourRegistry registry;
  std::unique_ptr<loaf::Engine> engine;
  Toys() {
    loaf::registerGameBehaviours(registry);
    loaf::EngineConfig config;
    config.assetsDir = LOAF_SOURCE_ASSETS;
    engine = std::make_unique<loaf::Engine>(config, registry, loaf::EngineServices{});
    std::string error;
    if (!engine->loadDesc(7, loaf::parseSceneText(toyScene(), "bench"), &error))
      throw std::runtime_error(error);
    for (int i = 0; i < 2; ++i) engine->frame();
  }
  // A press and a release on toy i.
  void tap(int i) {
    const loaf::Vec3 p = engine->world().bounds(engine->world().find("toy" + std::to_string(i))).centre();
    const loaf::Vec3 s = engine->worldToScreen(p);
    engine->frame({{loaf::PointerEvent::Kind::down, s.x, s.y}});
    engine->frame({{loaf::PointerEvent::Kind::up, s.x, s.y}});
  }
};

// Toys playing and faces blinking (the hint's search for the live control runs every frame as well).
void BM_AnswersFrameUpdate(benchmark::State& state) {
  Toys t;
  int n = 0;
  for (auto _ : state) {
    // The toys are tapped again in turn, outside the timing: the last few dozen are playing.
    if (n++ % 20 == 0) {
      state.PauseTiming();
      for (int i = 0; i < 120; ++i) t.tap(i);
      state.ResumeTiming();
    }
    t.engine->frame();
  }
}

void BM_AnswersPress(benchmark::State& state) {
  Toys t;
  int i = 0;
  for (auto _ : state) t.tap(i++ % 120);
}

}  // namespace

BENCHMARK(BM_AnswersFrameUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnswersPress)->Unit(benchmark::kMicrosecond);
