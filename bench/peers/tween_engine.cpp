// The tween workload inside the real engine: 10,000 scene objects in a loaded scene, each given a
// ping-pong move tween through the engine's own request path, and whole engine frames run. Callgrind
// counts the engine's tween pass as the frame calls it (`--toggle-collect=loaf::TweenSystem::update*`).
#include <cstdio>
#include <string>

#include "platform/engine/engine.hpp"
#include "platform/engine/registry.hpp"
#include "platform/engine/scene_file.hpp"
#include "platform/engine/tween.hpp"
#include "tween_workload.hpp"

namespace {

std::string scene() {
  std::string s = R"({"objects": [)";
  for (int i = 0; i < peer::kTweens; ++i) {
    if (i > 0) s += ",";
    s += R"({"name": "o)" + std::to_string(i) + R"(", "position": [)" + std::to_string(peer::startX(i)) +
         ", " + std::to_string(peer::startY(i)) + "]}";
  }
  return s + "]}";
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = peer::framesFrom(argc, argv);
  loaf::BehaviourRegistry registry;
  loaf::Engine engine(loaf::EngineConfig{}, registry, loaf::EngineServices{});
  std::string error;
  if (!engine.loadDesc(3, loaf::parseSceneText(scene(), "tweens.json"), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  loaf::World& world = engine.world();
  const loaf::TweenRequest request = loaf::engineRequest(loaf::MoveTween{.x = peer::kToX,
                                                                         .y = peer::kToY,
                                                                         .time = peer::kSeconds,
                                                                         .ease = loaf::EaseCurve::linear,
                                                                         .loop = loaf::LoopMode::pingPong},
                                                         "");
  world.forEachLive([&](loaf::SceneObject h) {
    engine.tweens().request(h, loaf::TweenKind::move, request, engine.clock().frame);
  });
  engine.frame();  // the tweens begin
  for (int f = 0; f < frames; ++f) engine.frame();
  double sum = 0;
  world.forEachLive([&](loaf::SceneObject h) {
    const loaf::Object* o = world.get(h);
    sum += o->localPos.x + o->localPos.y;
  });
  std::printf("engine: %zu tweens, %d frames, checksum %.3f\n", engine.tweens().size(), frames, sum);
  return 0;
}
