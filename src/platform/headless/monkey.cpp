/*
 * Plays random taps, holds, drags, stray releases and pauses through the scenario, from a seeded
 * generator so that a run can be repeated.
 */
#include "platform/headless/monkey.hpp"

#include <random>

namespace loaf {

void runMonkey(Scenario& sc, Engine& e, int events, std::uint32_t seed) {
  std::mt19937 rng(seed * 2654435761u + 17u);
  auto uni = [&rng](float lo, float hi) {
    // The top 24 bits fit a float exactly, so the factor stays below 1: a draw of 2147483648 gives
    // 8388608 / 16777216 = 0.5, the middle of the range.
    return lo + (hi - lo) * (static_cast<float>(rng() >> 8) * (1.0f / 16777216.0f));
  };
  const float w = static_cast<float>(e.viewportWidth());
  const float h = static_cast<float>(e.viewportHeight());
  using K = PointerEvent::Kind;
  // Counts actions, not frames: one drag can take 42 steps.
  for (int i = 0; i < events && !sc.stopped(); ++i) {
    const float x = uni(0, w);
    const float y = uni(0, h);
    switch (rng() % 5) {
      case 0:  // a tap
        sc.step({{K::down, x, y}});
        sc.step({{K::up, x, y}});
        break;
      case 1:  // a press, held a while
        // The pointer stays down until a later action releases it.
        sc.step({{K::move, x, y}, {K::down, x, y}});
        break;
      case 2: {  // a drag across the screen
        const float tx = uni(0, w);
        const float ty = uni(0, h);
        sc.step({{K::down, x, y}});
        const int frames = 1 + static_cast<int>(rng() % 40);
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
