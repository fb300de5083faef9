// The platform side of a windowed game: events, the clock, the drawable, presenting, the audio device
// and the browser. SdlHost (sdl_host.hpp) is the real one; NullHost is scripted by tests and needs no
// display.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/backend.hpp"
#include "platform/engine/draw.hpp"

namespace loaf {

// A pointer as the system reports it, in drawable pixels (the whole drawable, bars included).
struct RawPointer {
  enum class Device { mouse, finger };
  Device device = Device::mouse;
  PointerEvent::Kind kind = PointerEvent::Kind::down;
  std::int64_t finger = 0;
  float x = 0, y = 0;
};

struct AppEvent {
  enum class Kind { quit, pointer, hide, show, key };
  enum class Key { overlay, reload, screenshot };
  // Why the game is out of sight; each is undone by its own show.
  enum Reason : unsigned { window = 1, background = 2, focus = 4 };
  Kind kind = Kind::quit;
  RawPointer pointer;
  Key key = Key::overlay;
  unsigned reason = window;
};

class PlatformHost {
 public:
  virtual ~PlatformHost() = default;
  // The next waiting event; false when there is none.
  virtual bool poll(AppEvent& event) = 0;
  // Blocks until there is an event; false when waiting failed (or, in tests, nothing is left).
  virtual bool wait(AppEvent& event) = 0;
  virtual double now() = 0;  // seconds on a steady clock
  virtual void drawableSize(int& width, int& height) = 0;
  // Clears the bars around the viewport and returns the painter for the viewport's pixels.
  virtual Painter& beginFrame(const Viewport& viewport) = 0;
  // Saves what has been drawn this frame as PNG (call before present).
  virtual bool screenshot(const std::string& file, std::string& error) = 0;
  virtual void present() = 0;
  virtual AudioOut& audio() = 0;
  // Hands a page to the system's browser; `done` learns whether it opened. On the desktop that is known
  // at once; in a browser page only once the page may open it (inside the gesture of the touch that
  // asked), so `done` may come frames later, or never if the page goes first.
  virtual void openUrl(const std::string& url, std::function<void(bool opened)> done) = 0;
};

// Events queued by the test, a clock the test sets, a recording painter and a silent or given audio.
class NullHost : public PlatformHost {
 public:
  bool poll(AppEvent& event) override {
    if (events.empty()) return false;
    event = events.front();
    events.pop_front();
    return true;
  }
  bool wait(AppEvent& event) override {
    ++waits;
    return poll(event);
  }
  double now() override { return clock; }
  void drawableSize(int& w, int& h) override {
    w = width;
    h = height;
  }
  Painter& beginFrame(const Viewport& viewport) override {
    viewports.push_back(viewport);
    return painter;
  }
  bool screenshot(const std::string& file, std::string&) override {
    screenshots.push_back(file);
    return true;
  }
  void present() override { ++presents; }
  AudioOut& audio() override { return out ? *out : silence; }
  void openUrl(const std::string& url, std::function<void(bool)> done) override {
    urls.push_back(url);
    if (done) done(urlsOpen);
  }

  // Helpers for tests.
  void pointer(RawPointer::Device device, PointerEvent::Kind kind, float x, float y,
               std::int64_t finger = 0) {
    AppEvent e;
    e.kind = AppEvent::Kind::pointer;
    e.pointer = {device, kind, finger, x, y};
    events.push_back(e);
  }
  void push(AppEvent::Kind kind, unsigned reason = AppEvent::window) {
    AppEvent e;
    e.kind = kind;
    e.reason = reason;
    events.push_back(e);
  }
  void key(AppEvent::Key k) {
    AppEvent e;
    e.kind = AppEvent::Kind::key;
    e.key = k;
    events.push_back(e);
  }

  std::deque<AppEvent> events;
  double clock = 0;
  int width = 1280, height = 720;
  NullPainter painter;
  AudioOut* out = nullptr;
  NullAudio silence;
  std::vector<Viewport> viewports;
  std::vector<std::string> screenshots;
  std::vector<std::string> urls;
  bool urlsOpen = true;  // whether the pages asked for open
  int presents = 0;
  int waits = 0;
};

}  // namespace loaf
