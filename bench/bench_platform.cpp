// One frame of a busy scene on the software renderer at 1280 x 720: 200 sprites of the game's own art
// over a full-screen background, a quarter of them rocking, plus a burst of particles and a line of
// text. Measured apart: the engine's update, the drawing (rasters cached), both together, and the first
// frame's drawing, when every drawing is rasterized.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game.hpp"
#include "platform/backends/sdl/art.hpp"
#include "platform/backends/sdl/software_target.hpp"
#include "platform/engine/draw.hpp"
#include "platform/engine/engine.hpp"

namespace loaf {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSprites = 200;
const std::string kAssets = LOAF_SOURCE_ASSETS;

// Sprites of every drawing but the full-frame ones, in a grid over the screen, at their own shapes.
std::string busyScene() {
  namespace fs = std::filesystem;
  std::vector<std::string> art;
  for (const auto& e : fs::directory_iterator(kAssets + "/art")) {
    const std::string name = e.path().filename().string();
    if (isSvgFile(name) && name.rfind("bg_", 0) != 0 && name.rfind("ad_", 0) != 0 &&
        name.rfind("panel_", 0) != 0) {
      art.push_back(name);
    }
  }
  std::sort(art.begin(), art.end());
  std::ostringstream s;
  s << R"({"objects": [)";
  bool background = fs::exists(kAssets + "/art/bg_title.svg");
  if (background)
    s << R"({"name": "bg", "sprite": {"art": "bg_title.svg", "size": [24, 10], "order": -10}},)";
  for (int i = 0; i < kSprites; ++i) {
    const std::string& file = art[static_cast<std::size_t>(i) % art.size()];
    ArtSource src;
    std::string why;
    float w = 1.5f, h = 1.5f;
    if (readArt(kAssets + "/art/" + file, src, why)) {
      // At most 2.5 units on the long side, keeping the drawing's shape.
      const float k = 2.5f / std::max(src.extent.width, src.extent.height);
      w = std::max(0.3f, src.extent.width * k);
      h = std::max(0.3f, src.extent.height * k);
    }
    const float x = -8.0f + static_cast<float>(i % 20) * 0.85f;
    const float y = -4.2f + static_cast<float>(i / 20) * 0.9f;
    s << R"({"name": "s)" << i << R"(", "position": [)" << x << ", " << y << R"(], "sprite": {"art": ")"
      << file << R"(", "size": [)" << w << ", " << h << R"(], "order": )" << (i % 7) << "}";
    if (i % 4 == 0) s << R"(, "behaviours": [{"type": "ButtonEffect"}])";
    s << "},";
  }
  s << R"({"name": "sparks", "particles": {"sprite": "particle_star.svg", "burst": 60, "rate": 30, "loop": true,
           "playOnCreate": true}},)";
  s << R"({"name": "words", "position": [0, 4], "ui": true, "text": {"text": "From the field to the loaf", "size": 0.8}})";
  s << "]}";
  return s.str();
}

struct Busy {
  BehaviourRegistry registry;
  std::unique_ptr<Engine> engine;
  Busy() {
    registerGameBehaviours(registry);
    EngineConfig config;
    config.assetsDir = kAssets;
    config.viewportWidth = kWidth;
    config.viewportHeight = kHeight;
    engine = std::make_unique<Engine>(config, registry, EngineServices{});
    std::string error;
    if (!engine->loadDesc(7, parseSceneText(busyScene(), "bench"), &error)) throw std::runtime_error(error);
    for (int i = 0; i < 60; ++i) engine->frame();  // behaviours started, particles flowing
  }
};

void BM_PlatformFrameUpdate(benchmark::State& state) {
  Busy b;
  for (auto _ : state) b.engine->frame();
  // What kept the update busy.
  const Object* sparks = b.engine->world().get(b.engine->world().find("sparks"));
  state.counters["particles"] = sparks ? static_cast<double>(sparks->emitter->particles.size()) : 0;
  state.counters["tweens"] = static_cast<double>(b.engine->tweens().size());
}

void BM_PlatformFrameDraw(benchmark::State& state) {
  Busy b;
  SoftwareTarget target(kWidth, kHeight, kAssets + "/art", findFontFile(kAssets));
  SceneDrawer drawer;
  drawer.draw(*b.engine, target.painter());  // every drawing rasterized once
  for (auto _ : state) drawer.draw(*b.engine, target.painter());
  state.counters["rasters"] = static_cast<double>(target.rasterCount());
}

void BM_PlatformFrameUpdateAndDraw(benchmark::State& state) {
  Busy b;
  SoftwareTarget target(kWidth, kHeight, kAssets + "/art", findFontFile(kAssets));
  SceneDrawer drawer;
  drawer.draw(*b.engine, target.painter());
  for (auto _ : state) {
    b.engine->frame();
    drawer.draw(*b.engine, target.painter());
  }
}

void BM_PlatformFirstFrameDraw(benchmark::State& state) {
  Busy b;
  const std::string font = findFontFile(kAssets);
  for (auto _ : state) {
    SoftwareTarget target(kWidth, kHeight, kAssets + "/art", font);
    SceneDrawer().draw(*b.engine, target.painter());
  }
}

// The title as it idles after its intro, drawn on the software renderer at 1280 x 720 with every
// drawing already rasterized: the frame a headless screenshot of the title costs.
void BM_TitleFrameDraw(benchmark::State& state) {
  BehaviourRegistry registry;
  registerGameBehaviours(registry);
  EngineConfig config;
  config.assetsDir = kAssets;
  config.viewportWidth = kWidth;
  config.viewportHeight = kHeight;
  Engine engine(config, registry, EngineServices{});
  std::string error;
  if (!engine.loadNow(0, &error)) throw std::runtime_error(error);
  for (int i = 0; i < 180; ++i) engine.frame();
  SoftwareTarget target(kWidth, kHeight, kAssets + "/art", findFontFile(kAssets));
  SceneDrawer drawer;
  drawer.draw(engine, target.painter());
  for (auto _ : state) {
    drawer.draw(engine, target.painter());
    target.finish();
  }
}

BENCHMARK(BM_TitleFrameDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlatformFrameUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlatformFrameDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlatformFrameUpdateAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlatformFirstFrameDraw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loaf
