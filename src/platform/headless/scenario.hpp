// Headless play driven by a scenario script: one command a line (wait, tap, drag, press, move, release,
// until, dump, screenshot, load, pref), each run through the normal input path, frame by frame.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>

#include "platform/engine/engine.hpp"
#include "platform/headless/watchdog.hpp"

namespace loaf {

class Scenario {
 public:
  using Screenshot = std::function<bool(const std::string& file, std::string& error)>;

  Scenario(Engine& engine, std::ostream& out) : e_(engine), out_(out), stalls_(engine) {}

  // Writes a PNG of the current frame; without one, `screenshot` fails.
  void setScreenshot(Screenshot fn) { screenshot_ = std::move(fn); }
  // The run stops (successfully) once game time reaches this.
  void setUntilTime(double seconds) { untilTime_ = seconds; }
  // Set when the run must end early: a failed scene load, say. Checked after every frame.
  std::function<bool()> stopRequested;

  // Runs every command; returns 0, or 1 with `error` naming the script line and why.
  int run(std::istream& script, const std::string& label, std::string& error);

  // One frame with these pointer events (used by the commands, autoplay and the monkey).
  void step(std::vector<PointerEvent> events = {});
  void stepFrames(std::int64_t frames);
  bool stopped() const { return stopped_; }

  // The "dump" line for an object.
  std::string dump(SceneObject obj) const;

 private:
  bool command(const std::string& line, std::string& why);
  SceneObject named(const std::string& name, std::string& why) const;
  PointerEvent at(PointerEvent::Kind kind, const Vec3& world) const;

  Engine& e_;
  std::ostream& out_;
  Screenshot screenshot_;
  StallWatch stalls_;
  double untilTime_ = -1.0;
  bool stopped_ = false;
};

}  // namespace loaf
