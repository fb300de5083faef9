// Every input the fuzzers keep (their seeds and each crash or hang they ever found) is replayed here:
// none may crash or hang again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/targets.hpp"

namespace loaf {
namespace {

struct Target {
  const char* corpus;
  void (*run)(const std::uint8_t*, std::size_t);
};

class FuzzCorpus : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpus, EveryKeptInputIsReadWithoutACrash) {
  const std::filesystem::path dir = std::filesystem::path(LOAF_FUZZ_CORPUS) / GetParam().corpus;
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GetParam().run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzCorpus,
                         ::testing::Values(Target{"scene", fuzz::sceneFile},
                                           Target{"settings", fuzz::settingsFile},
                                           Target{"prefs", fuzz::prefsFile},
                                           Target{"scenario", fuzz::scenario}),
                         [](const auto& info) { return std::string(info.param.corpus); });

}  // namespace
}  // namespace loaf
