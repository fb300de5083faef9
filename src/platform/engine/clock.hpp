// Game time: a count of fixed frames. Time is always frame / fps, never a running sum of floats, so a
// 4.5 s wait at 60 frames a second ends exactly 270 frames after it began.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace loaf {

struct GameClock {
  int fps = 60;
  std::int64_t frame = 0;

  double now() const { return static_cast<double>(frame) / fps; }
  double dt() const { return 1.0 / fps; }
  // Frames until `seconds` have passed: the first frame at which the time is reached, at least the
  // next one.
  std::int64_t framesFor(double seconds) const {
    if (!(seconds > 0.0)) return 1;
    const double f = std::ceil(seconds * fps - 1e-6);
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(f));
  }
};

}  // namespace loaf
