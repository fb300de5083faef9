// The windowed game's loop on any PlatformHost: events in, fixed engine steps on the real clock, one
// drawn and presented frame out; nothing at all while the game is out of sight.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/sdl/host.hpp"
#include "platform/engine/draw.hpp"

namespace loaf {

class Engine;

// Follows one pointer: the mouse, or the first finger down until it lifts. Any other finger, and the
// mouse while a finger is down, is ignored, so a second finger neither breaks a drag nor taps through.
class PointerTracker {
 public:
  std::optional<PointerEvent> feed(const RawPointer& p);
  // Lifts whatever is down (the game went out of sight mid-press).
  std::optional<PointerEvent> cancel();
  bool down() const { return holder_ != Holder::none; }

 private:
  enum class Holder { none, mouse, finger };
  Holder holder_ = Holder::none;
  std::int64_t finger_ = 0;
  float x_ = 0, y_ = 0;
};

// Fixed steps of `step` seconds owed by the real clock, at most `most` per frame (a late frame drops the
// rest rather than racing to catch up).
class StepClock {
 public:
  explicit StepClock(double step = 1.0 / 60.0, int most = 5) : step_(step), most_(most) {}
  // Steps to run now; the very first call runs one.
  int advance(double now);
  // Forgets the time since the last call (the game was away).
  void reset(double now) {
    last_ = now;
    owed_ = 0;
  }

 private:
  double step_;
  int most_;
  std::optional<double> last_;
  double owed_ = 0;
};

struct AppConfig {
  int fixedSteps = 0;                // > 0: exactly this many steps per frame, whatever the clock says
  bool exitAfterFirstFrame = false;  // quit right after the first present (start-up measurements)
  int exitAfterFrames = 0;           // > 0: quit after presenting this many frames (idle measurements)
  bool markFirstPresent = false;     // print "first-present S" on stdout once the first frame is shown
  std::string screenshotDir = ".";
};

class App {
 public:
  App(PlatformHost& host, Engine& engine, AppConfig config = {});

  // One pass of the loop; false when it is time to quit. While the game is out of sight it blocks in
  // the host's wait until something happens.
  bool frame();

  bool paused() const { return away_ != 0; }
  bool overlay() const { return overlay_; }
  const Viewport& viewport() const { return viewport_; }
  std::uint64_t presented() const { return presented_; }
  // True from a reload key until the engine has run the frame that carries it out.
  bool reloading() const { return reloading_; }
  // Drawable pixels to the viewport's pixels.
  PointerEvent toViewport(const PointerEvent& e) const;

 private:
  void handle(const AppEvent& e);
  void goAway(unsigned reason);
  void comeBack(unsigned reason);
  void saveScreenshot();

  PlatformHost& host_;
  Engine& engine_;
  AppConfig config_;
  SceneDrawer drawer_;
  PointerTracker tracker_;
  StepClock clock_;
  Viewport viewport_;
  std::vector<PointerEvent> pending_;
  unsigned away_ = 0;
  bool quit_ = false;
  bool overlay_ = false;
  bool shot_ = false;
  bool reloading_ = false;
  std::uint64_t presented_ = 0;
};

}  // namespace loaf
