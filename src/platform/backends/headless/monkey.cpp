#include "platform/backends/headless/monkey.hpp"

#include <random>

namespace loaf {
namespace {

// The parental gate's number keys ("gateKey0" ... "gateKey9") are for grown-ups who read: the monkey
// bashes the card around them but never presses one, so it never opens a page by luck.
bool onGateKey(Engine& e, float x, float y) {
  const Object* o = e.world().get(e.topAt(e.screenToWorld(x, y)));
  return o && o->name.rfind("gateKey", 0) == 0;
}

}  // namespace

void runMonkey(Scenario& sc, Engine& e, int events, std::uint32_t seed) {
  std::mt19937 rng(seed * 2654435761u + 17u);
  auto uni = [&rng](float lo, float hi) {
    return lo + (hi - lo) * (static_cast<float>(rng() >> 8) * (1.0f / 16777216.0f));
  };
  const float w = static_cast<float>(e.viewportWidth());
  const float h = static_cast<float>(e.viewportHeight());
  using K = PointerEvent::Kind;
  for (int i = 0; i < events && !sc.stopped(); ++i) {
    const float x = uni(0, w);
    const float y = uni(0, h);
    switch (rng() % 5) {
      case 0:  // a tap
        if (onGateKey(e, x, y)) {
          sc.stepFrames(2);
          break;
        }
        sc.step({{K::down, x, y}});
        sc.step({{K::up, x, y}});
        break;
      case 1:  // a press, held a while
        sc.step(onGateKey(e, x, y) ? std::vector<PointerEvent>{{K::move, x, y}}
                                   : std::vector<PointerEvent>{{K::move, x, y}, {K::down, x, y}});
        break;
      case 2: {  // a drag across the screen
        const float tx = uni(0, w);
        const float ty = uni(0, h);
        const int frames = 1 + static_cast<int>(rng() % 40);
        if (onGateKey(e, x, y)) {
          sc.stepFrames(frames + 2);
          break;
        }
        sc.step({{K::down, x, y}});
        for (int f = 1; f <= frames; ++f) {
          const float t = static_cast<float>(f) / static_cast<float>(frames);
          sc.step({{K::move, x + (tx - x) * t, y + (ty - y) * t}});
        }
        sc.step({{K::up, tx, ty}});
        break;
      }
      case 3:  // a release wherever the pointer is
        sc.step({{K::up, x, y}});
        break;
      default:  // a pause
        sc.stepFrames(1 + static_cast<int>(rng() % 30));
        break;
    }
  }
}

}  // namespace loaf
