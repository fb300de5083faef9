// Headless play driven by a scenario script: one command a line (wait, tap, drag, press, move, release,
// until, dump, screenshot, load, pref), each run through the normal input path, frame by frame.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>

#include "platform/backends/headless/watchdog.hpp"
#include "platform/engine/engine.hpp"

namespace loaf {

class Scenario {
 public:
  using Screenshot = std::function<bool(const std::string& file, std::string& error)>;

  Scenario(Engine& engine, std::ostream& out) : e_(engine), out_(out), stalls_(engine) {}

  // Writes a PNG of the current frame; without one, `screenshot` fails.
  void setScreenshot(Screenshot fn) { screenshot_ = std::move(fn); }
  // The run stops once game time reaches this; a script not done by then fails, naming its line.
  void setUntilTime(double seconds) { untilTime_ = seconds; }
  // Set when the run must end early: a failed scene load, say. Checked after every frame.
  std::function<bool()> stopRequested;

  // Runs every command; returns 0, or 1 with `error` naming the script line and why (a command that
  // cannot run, or the time set by setUntilTime ending the run before the script was done), or 2 when
  // the script itself could not be read (its stream buffer threw).
  int run(std::istream& script, const std::string& label, std::string& error);

  // One frame with these pointer events (used by the commands, autoplay and the monkey).
  void step(std::vector<PointerEvent> events = {});
  void stepFrames(std::int64_t frames);
  bool stopped() const { return stopped_; }
  // Stopped because game time reached the time set by setUntilTime.
  bool timeUp() const { return timeUp_; }
  // "--until-time T s", for messages.
  std::string untilTimeText() const;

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
  bool timeUp_ = false;
  // A frame was asked for after the run had stopped: the command asking was cut short.
  bool cut_ = false;
  // The text an `until` cut short by the clock was waiting for.
  std::string waitingFor_;
};

}  // namespace loaf
