// Loading a scene: parsing and checking a 500-object scene file, and building it into the world; the
// checks every load from a file makes (the scene and the panels the game adds at run time).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "game.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/scene_check.hpp"
#include "platform/engine/scene_file.hpp"

namespace {

std::string fiveHundredObjects() {
  nlohmann::json objects = nlohmann::json::array();
  for (int i = 0; i < 500; ++i) {
    nlohmann::json o = {{"name", "object" + std::to_string(i)},
                        {"position", {i % 20 - 10, i / 20 - 12, 0}},
                        {"sprite", {{"art", "sheaf_stack.svg"}, {"size", {1.7, 1.5}}, {"order", i % 7}}}};
    if (i % 5 == 0) o["button"] = {{"step", "next"}};
    if (i % 7 == 0) o["tags"] = {"wheels"};
    if (i % 10 == 1) o["parent"] = "object" + std::to_string(i - 1);
    if (i % 50 == 3) o["behaviours"] = {{{"type", "ArrowEffect"}}};
    objects.push_back(o);
  }
  return nlohmann::json{{"objects", objects}}.dump(1);
}

void BM_ParseScene500(benchmark::State& state) {
  const std::string text = fiveHundredObjects();
  for (auto _ : state) {
    loaf::SceneDesc d = loaf::parseSceneText(text, "bench.json");
    benchmark::DoNotOptimize(d.objects.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseScene500)->Unit(benchmark::kMicrosecond);

void BM_LoadScene500(benchmark::State& state) {
  const std::string text = fiveHundredObjects();
  loaf::BehaviourRegistry registry;
  loaf::registerGameBehaviours(registry);
  loaf::Engine engine(loaf::EngineConfig{}, registry, loaf::EngineServices{});
  for (auto _ : state) {
    const bool ok = engine.loadDesc(3, loaf::parseSceneText(text, "bench.json"));
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_LoadScene500)->Unit(benchmark::kMicrosecond);

// The title from its file, as the game loads it: read, checked (with the panels) and built.
void BM_LoadTitleFromFile(benchmark::State& state) {
  loaf::BehaviourRegistry registry;
  loaf::registerGameBehaviours(registry);
  loaf::EngineConfig config;
  config.assetsDir = LOAF_SOURCE_ASSETS;
  loaf::Engine engine(config, registry, loaf::EngineServices{});
  for (auto _ : state) {
    const bool ok = engine.loadNow(0);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_LoadTitleFromFile)->Unit(benchmark::kMicrosecond);

// The panels' share of that: each declared panel read, checked and added to a world of its own.
void BM_CheckPanels(benchmark::State& state) {
  loaf::BehaviourRegistry registry;
  loaf::registerGameBehaviours(registry);
  for (auto _ : state) {
    const auto faults = loaf::checkPanels(registry, LOAF_SOURCE_ASSETS);
    benchmark::DoNotOptimize(faults.data());
  }
}
BENCHMARK(BM_CheckPanels)->Unit(benchmark::kMicrosecond);

}  // namespace
