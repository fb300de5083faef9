// The tween workload on tweeny (Debian's libtweeny-dev): one tweeny::tween per object, stepped by
// one frame's share of its run, its direction turned at each end.
// tweeny's headers use the fixed-width integers without including them.
#include <cstdint>

#include <tweeny/tweeny.h>

#include <vector>

#include "tween_workload.hpp"

namespace {

struct Object {
  float x = 0, y = 0, z = 0;
};

using Tween = tweeny::tween<float, float, float>;

__attribute__((noinline)) void stepAll(std::vector<Tween>& tweens, std::vector<Object>& objects) {
  for (std::size_t i = 0; i < tweens.size(); ++i) {
    Tween& t = tweens[i];
    const auto& v = t.step(static_cast<float>(1.0 / (peer::kSeconds * peer::kFps)));
    objects[i] = Object{std::get<0>(v), std::get<1>(v), std::get<2>(v)};
    if (t.direction() > 0 ? t.progress() >= 1.0f : t.progress() <= 0.0f) {
      if (t.direction() > 0) {
        t.backward();
      } else {
        t.forward();
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = peer::framesFrom(argc, argv);
  std::vector<Object> objects(peer::kTweens);
  std::vector<Tween> tweens;
  tweens.reserve(peer::kTweens);
  for (int i = 0; i < peer::kTweens; ++i) {
    tweens.push_back(tweeny::from(peer::startX(i), peer::startY(i), 0.0f)
                         .to(peer::kToX, peer::kToY, 0.0f)
                         .during(static_cast<int>(peer::kSeconds * 1000))
                         .via(tweeny::easing::linear));
  }
  for (int f = 0; f < frames; ++f) stepAll(tweens, objects);
  double sum = 0;
  for (const Object& o : objects) sum += o.x + o.y;
  std::printf("tweeny: %d tweens, %d frames, checksum %.3f\n", peer::kTweens, frames, sum);
  return 0;
}
