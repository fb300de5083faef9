#include "platform/engine/sequence.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace loaf {
namespace {

Sequence everyFrame(std::int64_t* resumed) {
  for (;;) {
    co_await wait(0.0);
    ++*resumed;
  }
}

// A frame in which every one of `count` sequences is due: the cost of one tick is `count` resumptions.
void BM_ResumeWaitingSequences(benchmark::State& state) {
  const auto count = static_cast<std::int64_t>(state.range(0));
  GameClock clock;
  SequenceRunner runner(clock);
  std::int64_t resumed = 0;
  for (std::int64_t i = 0; i < count; ++i) runner.start(everyFrame(&resumed), static_cast<OwnerId>(i % 16));
  for (auto _ : state) {
    ++clock.frame;
    runner.tick();
  }
  benchmark::DoNotOptimize(resumed);
  state.SetItemsProcessed(resumed);
}
BENCHMARK(BM_ResumeWaitingSequences)->Arg(100)->Arg(10000);

Sequence everyFewFrames(int frames, std::int64_t* resumed) {
  for (;;) {
    co_await wait(frames / 60.0);
    ++*resumed;
  }
}

// The same 10,000 sequences with waits spread over one to sixty frames, so wake-ups are due on every
// frame ahead rather than all on the next one.
void BM_ResumeSpreadWaits(benchmark::State& state) {
  GameClock clock;
  SequenceRunner runner(clock);
  std::int64_t resumed = 0;
  for (int i = 0; i < 10000; ++i) runner.start(everyFewFrames(i % 60 + 1, &resumed), 1);
  for (auto _ : state) {
    ++clock.frame;
    runner.tick();
  }
  benchmark::DoNotOptimize(resumed);
  state.SetItemsProcessed(resumed);
}
BENCHMARK(BM_ResumeSpreadWaits);

// Delayed calls share the queue; each call here schedules its successor for the next frame.
void BM_DelayedCallsEveryFrame(benchmark::State& state) {
  const auto count = static_cast<std::int64_t>(state.range(0));
  GameClock clock;
  SequenceRunner runner(clock);
  std::int64_t ran = 0;
  struct Again {
    SequenceRunner* runner;
    std::int64_t* ran;
    void operator()() const {
      ++*ran;
      runner->callLater(1, 0.0, *this);
    }
  };
  for (std::int64_t i = 0; i < count; ++i) runner.callLater(1, 0.0, Again{&runner, &ran});
  for (auto _ : state) {
    ++clock.frame;
    runner.tick();
  }
  benchmark::DoNotOptimize(ran);
  state.SetItemsProcessed(ran);
}
BENCHMARK(BM_DelayedCallsEveryFrame)->Arg(10000);

}  // namespace
}  // namespace loaf
