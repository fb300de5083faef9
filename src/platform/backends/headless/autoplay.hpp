// Autoplay: a player that uses only the pointer, as a child would. It looks at what the screen shows
// and touches what asks to be touched: it carries the object that can be carried onto the drop zone,
// taps the control that is enabled and marked (an attention effect on it, or a hint beside it), taps
// next when it appears, closes a panel that covers the scene, and at the end scene taps replay for the
// next play-through. It knows no scene and no object of the game by name: the game's roles (hints, next,
// closes, replay), its scene table and each scene's carrying say what is what. So a scene it cannot
// finish is a scene a child who only sees the screen could not finish either.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backends/headless/scenario.hpp"
#include "platform/engine/engine.hpp"

namespace loaf {

struct AutoplayResult {
  bool finished = false;
  int playThroughs = 0;
  int scenes = 0;          // scene starts seen
  double gameSeconds = 0;  // game time when it ended
  std::string problem;     // why it did not finish
};

// What autoplay plays through: one frame of the game at a time, with the pointer events of that frame
// (in the engine's viewport pixels). The headless runner's scenario is one; a real window is another.
class PointerDriver {
 public:
  virtual ~PointerDriver() = default;
  virtual void step(std::vector<PointerEvent> events) = 0;
  virtual bool stopped() const = 0;
  void stepFrames(std::int64_t frames) {
    for (std::int64_t i = 0; i < frames && !stopped(); ++i) step({});
  }
};

// Plays `playThroughs` whole play-throughs from wherever the game is; stops when the last one's end
// scene has its buttons live. Gives up when a scene offers nothing to touch for `patience` game seconds.
AutoplayResult autoplay(PointerDriver& driver, Engine& engine, int playThroughs, double patience = 90.0);
AutoplayResult autoplay(Scenario& scenario, Engine& engine, int playThroughs, double patience = 90.0);

// The line the runner prints: "autoplay: K play-throughs, N scenes, T game seconds".
std::string autoplaySummary(const AutoplayResult& r);

}  // namespace loaf
