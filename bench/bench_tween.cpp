// One frame of 10,000 running tweens against a host that only stores the values.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/engine/tween.hpp"

namespace loaf {
namespace {

constexpr int kTweens = 10000;

class TrivialHost : public TweenHost {
 public:
  TrivialHost() : values_(kTweens) {}
  // Only the index is compared, so the handles 0 to 9999 that runFrames makes stay alive
  // throughout.
  bool alive(SceneObject obj) const override { return obj.index < values_.size(); }
  // One Vec3 per object serves whichever kind is asked for; that is enough because each run
  // requests a single kind.
  Vec3 read(SceneObject obj, TweenKind, bool) const override { return values_[obj.index]; }
  void write(SceneObject obj, TweenKind, bool, const Vec3& v) override { values_[obj.index] = v; }
  void complete(SceneObject, const std::string&) override {}
  float random01() override {
    // Unsigned overflow wraps, which the generator relies on; the fixed starting state gives every
    // new host the same sequence.
    state_ = state_ * 1664525u + 1013904223u;
    // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result stays below 1.
    // The first call gives 3967065 / 16777216, about 0.236.
    return static_cast<float>(state_ >> 8) / 16777216.0f;
  }

 private:
  std::vector<Vec3> values_;
  std::uint32_t state_ = 1;
};

// Long looping runs, so every tween keeps running for the whole measurement.
TweenRequest requestFor(TweenKind kind, EaseCurve curve) {
  // A shake takes no curve, so the one passed in is ignored here.
  if (kind == TweenKind::shake) return {{"x", 0.2}, {"y", 0.2}, {"time", 1e6}, {"looptype", LoopMode::loop}};
  return {{"x", 5}, {"y", -3}, {"time", 1e6}, {"easetype", curve}, {"looptype", LoopMode::pingPong}};
}

void runFrames(benchmark::State& state, TweenKind kind, EaseCurve curve) {
  TrivialHost host;
  TweenSystem tweens;
  for (int i = 0; i < kTweens; ++i) {
    tweens.request(SceneObject{static_cast<std::uint32_t>(i), 0}, kind, requestFor(kind, curve), 0);
  }
  std::int64_t frame = 1;
  // Done before the timed loop, so the cost of starting 10,000 tweens stays out of the figures.
  tweens.update(host, frame, 60);  // every tween begins here
  for (auto _ : state) {
    ++frame;
    tweens.update(host, frame, 60);
  }
  // One iteration steps every tween once, so 50 iterations count as 500,000 items.
  state.SetItemsProcessed(state.iterations() * kTweens);
  // Seconds per tween (printed with an SI prefix, "25n" being 25 ns).
  state.counters["per_tween"] =
      benchmark::Counter(static_cast<double>(kTweens),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TweenFrameMoveLinear(benchmark::State& state) {
  runFrames(state, TweenKind::move, EaseCurve::linear);
}
void BM_TweenFrameMoveElastic(benchmark::State& state) {
  runFrames(state, TweenKind::move, EaseCurve::easeOutElastic);
}
void BM_TweenFrameShake(benchmark::State& state) {
  runFrames(state, TweenKind::shake, EaseCurve::linear);
}

BENCHMARK(BM_TweenFrameMoveLinear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweenFrameMoveElastic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweenFrameShake)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace loaf
