// The stall watch of a headless run. A scene in which, for 30 game seconds, nothing can be touched,
// nothing moves and no advertisement shows has stopped for good: it never reached its completion, or a
// sequence waits for something that will not come. That is reported as a fault naming the scene and what
// still waits (each sequence in its wait, each delayed call), so the run fails with the reason instead of
// idling until its time runs out. A slow scene is not a stall: while anything moves, a control can be
// tapped or an object carried, the watch waits.
#pragma once

#include <string>

#include "platform/engine/engine.hpp"

namespace loaf {

class StallWatch {
 public:
  static constexpr double kStallSeconds = 30.0;

  explicit StallWatch(Engine& engine) : e_(engine) {}

  // After every frame.
  void check();
  // What the scene is waiting on, for the fault ("nothing waits" when nothing does).
  std::string waiting() const;

 private:
  bool lively() const;

  Engine& e_;
  int scene_ = -1;
  double stillSince_ = 0.0;
  bool reported_ = false;
};

}  // namespace loaf
