// The trace: one line per thing that happens, "T S EVENT ARGS...", T the game time with three
// decimals, S the scene being shown. Lines go to any number of listeners (stdout under --trace, the
// scenario runner's `until`, tests); with no listener nothing is formatted.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/clock.hpp"

namespace loaf {

class Trace {
 public:
  using Listener = std::function<void(const std::string& line)>;

  void setClock(const GameClock* clock) { clock_ = clock; }
  void setScene(int scene) { scene_ = scene; }
  int scene() const { return scene_; }

  // Returns an id for removeListener.
  int addListener(Listener l) {
    listeners_.push_back({nextId_, std::move(l)});
    return nextId_++;
  }
  void removeListener(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  bool active() const { return !listeners_.empty(); }

  template <class... Args>
  void emit(std::string_view event, const Args&... args) {
    if (listeners_.empty()) return;
    std::string line = prefix();
    line += event;
    (append(line, args), ...);
    for (std::size_t i = 0; i < listeners_.size(); ++i) listeners_[i].fn(line);
  }

  // A number as the trace prints it (%g).
  static std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v == 0.0 ? 0.0 : v);  // no "-0"
    return buf;
  }

  std::string prefix() const {
    char buf[48];
    const double t = clock_ ? clock_->now() : 0.0;
    std::snprintf(buf, sizeof buf, "%.3f %d ", t, scene_);
    return buf;
  }

 private:
  struct Entry {
    int id;
    Listener fn;
  };

  template <class T>
  static void append(std::string& line, const T& v) {
    line += ' ';
    if constexpr (std::is_same_v<T, bool>) {
      line += v ? "on" : "off";
    } else if constexpr (std::is_arithmetic_v<T>) {
      line += num(static_cast<double>(v));
    } else {
      line += v;
    }
  }

  const GameClock* clock_ = nullptr;
  int scene_ = 0;
  int nextId_ = 1;
  std::vector<Entry> listeners_;
};

}  // namespace loaf
