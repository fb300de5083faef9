// The tween workload as a developer would write it by hand for exactly this case: an array of runs,
// one loop, no rules beyond ping-pong.
#include <vector>

#include "tween_workload.hpp"

namespace {

struct Object {
  float x = 0, y = 0, z = 0;
};

// The start and span stay fixed and each position is computed afresh from them, so rounding errors
// don't build up over many legs. The frame count covers the current leg only.
struct Run {
  int object = 0;
  double fromX = 0, fromY = 0, fromZ = 0;
  double spanX = 0, spanY = 0, spanZ = 0;
  double duration = peer::kSeconds;
  long frames = 0;
  bool backward = false;
};

// Kept out of line so that callgrind finds a function of this name to count.
__attribute__((noinline)) void stepAll(std::vector<Run>& runs, std::vector<Object>& objects) {
  for (Run& r : runs) {
    ++r.frames;
    const double elapsed = static_cast<double>(r.frames) / peer::kFps;
    const bool done = elapsed >= r.duration - 1e-9;
    double p = done ? 1.0 : elapsed / r.duration;
    // The way back mirrors the progress: 15 frames into it, 0.25 becomes 0.75, so a run from 0 to
    // 5 stands at 3.75.
    if (r.backward) p = 1.0 - p;
    Object& o = objects[static_cast<std::size_t>(r.object)];
    o.x = static_cast<float>(r.fromX + r.spanX * p);
    o.y = static_cast<float>(r.fromY + r.spanY * p);
    o.z = static_cast<float>(r.fromZ + r.spanZ * p);
    // The end position is written before the turn, so after 120 frames every object is back at its
    // start.
    if (done) {
      r.frames = 0;
      r.backward = !r.backward;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = peer::framesFrom(argc, argv);
  std::vector<Object> objects(peer::kTweens);
  std::vector<Run> runs(peer::kTweens);
  for (int i = 0; i < peer::kTweens; ++i) {
    objects[static_cast<std::size_t>(i)] = {peer::startX(i), peer::startY(i), 0};
    Run& r = runs[static_cast<std::size_t>(i)];
    r.object = i;
    r.fromX = peer::startX(i);
    r.fromY = peer::startY(i);
    r.spanX = peer::kToX - r.fromX;
    r.spanY = peer::kToY - r.fromY;
  }
  for (int f = 0; f < frames; ++f) stepAll(runs, objects);
  double sum = 0;
  for (const Object& o : objects) sum += o.x + o.y;
  std::printf("hand-written: %d tweens, %d frames, checksum %.3f\n", peer::kTweens, frames, sum);
  return 0;
}
