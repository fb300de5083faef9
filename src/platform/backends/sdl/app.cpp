/*
 * Turns host events into engine steps and presented pictures, one pass of frame() at a time.
 * Pointer input goes through the tracker into pending_, hide and show set and clear bits in away_,
 * and keys mostly set flags for later in the pass. The pass then fits the viewport, runs the steps
 * the clock owes, draws and presents. While away_ has a bit set, a pass first blocks in the host's
 * wait, and goes on to step and draw only if the events have cleared it.
 */
#include "platform/backends/sdl/app.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/engine/engine.hpp"

namespace loaf {

std::optional<PointerEvent> PointerTracker::feed(const RawPointer& p) {
  using K = PointerEvent::Kind;
  const bool mouse = p.device == RawPointer::Device::mouse;
  // The finger id matters only when a finger holds the pointer; the mouse is matched by device
  // alone.
  const bool mine = holder_ != Holder::none &&
                    (mouse ? holder_ == Holder::mouse : holder_ == Holder::finger && p.finger == finger_);
  switch (p.kind) {
    case K::down:
      if (holder_ != Holder::none) return std::nullopt;
      holder_ = mouse ? Holder::mouse : Holder::finger;
      finger_ = p.finger;
      break;
    case K::move:
      // The mouse may hover; a finger moves only while it is the one down.
      if (!(mine || (mouse && holder_ == Holder::none))) return std::nullopt;
      break;
    case K::up:
      if (!mine) return std::nullopt;
      holder_ = Holder::none;
      break;
  }
  x_ = p.x;
  y_ = p.y;
  return PointerEvent{p.kind, p.x, p.y};
}

// The lift has no event of its own to give a position, so it uses the last one feed() accepted.
std::optional<PointerEvent> PointerTracker::cancel() {
  if (holder_ == Holder::none) return std::nullopt;
  holder_ = Holder::none;
  return PointerEvent{PointerEvent::Kind::up, x_, y_};
}

int StepClock::advance(double now) {
  if (!last_) {
    last_ = now;
    return 1;
  }
  // A clock reading earlier than the last one adds nothing.
  owed_ += std::max(0.0, now - *last_);
  last_ = now;
  // A hair of slack, so a frame of exactly one step's length is not lost to rounding.
  int steps = static_cast<int>(std::floor(owed_ / step_ + 1e-6));
  if (steps > most_) {
    steps = most_;
    // Whole steps over the limit are dropped but the fraction stays: with 0.1 s steps and a limit
    // of 5, 0.83 s owed runs 5 steps and leaves 0.03 s.
    owed_ = std::fmod(owed_, step_);
  } else {
    owed_ = std::max(0.0, owed_ - steps * step_);
  }
  return steps;
}

App::App(PlatformHost& host, Engine& engine, AppConfig config)
    : host_(host), engine_(engine), config_(std::move(config)) {
  viewport_ = {0, 0, engine.viewportWidth(), engine.viewportHeight()};
}

PointerEvent App::toViewport(const PointerEvent& e) const {
  return {e.kind, e.x - static_cast<float>(viewport_.x), e.y - static_cast<float>(viewport_.y)};
}

void App::goAway(unsigned reason) {
  const bool was = paused();
  away_ |= reason;
  if (was) return;
  host_.audio().pauseAll();
  // This lift waits in pending_ for the first step after the return; the real release is ignored
  // while paused, so without it the engine would keep the press.
  if (auto up = tracker_.cancel()) pending_.push_back(toViewport(*up));
}

void App::comeBack(unsigned reason) {
  if (!(away_ & reason)) return;
  away_ &= ~reason;
  // Several reasons can hold at once, so sound and clock resume only when the last one clears.
  if (paused()) return;
  host_.audio().resumeAll();
  clock_.reset(host_.now());
}

void App::handle(const AppEvent& e) {
  switch (e.kind) {
    case AppEvent::Kind::quit:
      quit_ = true;
      break;
    case AppEvent::Kind::pointer:
      if (paused()) break;
      if (auto p = tracker_.feed(e.pointer)) pending_.push_back(toViewport(*p));
      break;
    case AppEvent::Kind::hide:
      goAway(e.reason);
      break;
    case AppEvent::Kind::show:
      comeBack(e.reason);
      break;
    case AppEvent::Kind::key:
      switch (e.key) {
        case AppEvent::Key::overlay:
          overlay_ = !overlay_;
          break;
        case AppEvent::Key::reload:
          reloading_ = true;
          engine_.requestLoad(engine_.currentScene());
          break;
        case AppEvent::Key::screenshot:
          shot_ = true;
          break;
      }
      break;
  }
}

void App::saveScreenshot() {
  shot_ = false;
  char stamp[32];
  const std::time_t t = std::time(nullptr);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
  // The stamp is only good to a second; the count of presented frames keeps shots of different
  // frames within that second apart.
  const std::string file =
      config_.screenshotDir + "/field-to-loaf-" + stamp + "-" + std::to_string(presented_) + ".png";
  std::string error;
  if (host_.screenshot(file, error)) {
    std::printf("loaf: screenshot %s\n", file.c_str());
    std::fflush(stdout);
  } else {
    std::fprintf(stderr, "loaf: warning: no screenshot: %s\n", error.c_str());
  }
}

bool App::frame() {
  AppEvent ev;
  if (paused()) {
    // Out of sight: no steps, no drawing, no spinning; sleep until the system says something.
    if (!host_.wait(ev)) return !quit_;
    handle(ev);
  }
  while (host_.poll(ev)) handle(ev);
  if (quit_) return false;
  if (paused()) return true;

  int w = 0, h = 0;
  host_.drawableSize(w, h);
  const Viewport vp = fitViewport(w, h);
  if (!(vp == viewport_) || vp.width != engine_.viewportWidth() || vp.height != engine_.viewportHeight()) {
    viewport_ = vp;
    engine_.setViewport(vp.width, vp.height);
  }

  const int steps = config_.fixedSteps > 0 ? config_.fixedSteps : clock_.advance(host_.now());
  for (int i = 0; i < steps; ++i) {
    std::vector<PointerEvent> events;
    // The first step takes all the events and later steps get none, so nothing is delivered twice.
    // A pass with no steps leaves them for the next.
    events.swap(pending_);
    engine_.frame(events);
    reloading_ = false;
  }

  Painter& painter = host_.beginFrame(viewport_);
  drawer_.draw(engine_, painter, DrawOptions{overlay_});
  if (shot_) saveScreenshot();
  host_.present();
  ++presented_;
  if (presented_ == 1 && config_.markFirstPresent) {
    // Seconds on the system's wall clock, which a script can read just before it starts the game.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf("first-present %.6f\n", std::chrono::duration<double>(now).count());
    std::fflush(stdout);
  }
  if (config_.exitAfterFirstFrame) return false;
  if (config_.exitAfterFrames > 0 && presented_ >= static_cast<std::uint64_t>(config_.exitAfterFrames))
    return false;
  return !quit_;
}

}  // namespace loaf
