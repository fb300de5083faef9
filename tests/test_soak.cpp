// A long run in one process: two hundred play-throughs by autoplay. What the game holds in memory after
// the two hundredth is what it held after the tenth; under the sanitizers a short run checks for leaks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "platform/backends/headless/autoplay.hpp"
#include "scene_rig.hpp"

namespace loaf {
namespace {

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int kPlayThroughs = 3;  // the leak check comes at exit; the allocator's own use is no measure
#else
constexpr int kPlayThroughs = 200;
#endif

TEST(Soak, TwoHundredPlayThroughsHoldMemorySteady) {
  // Thirty frames a second: the same play in half the frames.
  testing::SceneRig game(0, {.ads = "house", .fps = 30});
  // The rig's own record of the trace would grow with every play-through: keep none of it.
  auto forget = [&game] {
    game.lines = {};
    game.platformFrameOf = {};
  };
  AutoplayResult r = autoplay(*game.scenario, game.e(), std::min(10, kPlayThroughs));
  ASSERT_TRUE(r.finished) << r.problem;
  forget();
  const double afterTen = residentMegabytes();
  int played = r.playThroughs;
  while (played < kPlayThroughs) {
    // Replay from the end scene, as a child would.
    game.run("tap btnReload\nwait 0.2");
    r = autoplay(*game.scenario, game.e(), 1);
    ASSERT_TRUE(r.finished) << r.problem << " in play-through " << played + 1;
    forget();
    ++played;
  }
  const double afterAll = residentMegabytes();
  RecordProperty("resident_mb_after_10", std::to_string(afterTen));
  RecordProperty("resident_mb_after_all", std::to_string(afterAll));
  std::printf("resident memory: %.2f MB after %d play-throughs, %.2f MB after %d\n", afterTen,
              std::min(10, kPlayThroughs), afterAll, played);
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(afterAll - afterTen, 2.0);
#endif
}

}  // namespace
}  // namespace loaf
