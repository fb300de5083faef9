// The tween workload every side of the comparison runs: 10,000 objects, each moved back and forth
// (ping-pong) between its start and (5, -3) over one second at 60 frames a second, linear, for a given
// number of frames. Each program steps the whole set once a frame in `stepAll`, the function callgrind
// counts (`--toggle-collect=*stepAll*`); instructions per tween step = collected / (tweens x frames).
#pragma once

#include <cstdio>
#include <cstdlib>

namespace peer {

constexpr int kTweens = 10000;
constexpr int kFps = 60;
constexpr double kSeconds = 1.0;
constexpr float kToX = 5.0f;
constexpr float kToY = -3.0f;

inline int framesFrom(int argc, char** argv) {
  return argc > 1 ? std::atoi(argv[1]) : 120;
}

inline float startX(int i) {
  return static_cast<float>(i % 100) * 0.1f;
}
inline float startY(int i) {
  return static_cast<float>(i / 100) * 0.1f;
}

}  // namespace peer
