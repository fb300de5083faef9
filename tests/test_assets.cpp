// Every file the game ships in assets/art/ and assets/sound/ loads through the game's own loaders: art
// rasterized as it is drawn, sounds decoded by SDL_mixer (on the dummy audio driver).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backends/sdl/art.hpp"
#include "platform/backends/sdl/mixer_audio.hpp"

namespace loaf {
namespace {

namespace fs = std::filesystem;
const fs::path kAssets = LOAF_SOURCE_ASSETS;

// Non-recursive: subfolders and dot files are left out. A missing or unreadable folder gives an
// empty list instead of an exception, so each caller decides what empty means.
std::vector<fs::path> filesIn(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') out.push_back(entry.path());
  }
  // Directory order is unspecified; sorting keeps fault lists in the same order from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

// Puts each fault on its own indented line, so the result can follow a message's closing colon
// directly.
std::string list(const std::vector<std::string>& faults) {
  std::string s;
  for (const std::string& f : faults) s += "\n  " + f;
  return s;
}

TEST(Assets, EveryArtFileRasterizes) {
  const auto files = filesIn(kAssets / "art");
  ASSERT_FALSE(files.empty()) << "no art in " << kAssets / "art";
  // Faults are gathered rather than asserted one by one, so a single run names every bad file.
  std::vector<std::string> faults;
  for (const fs::path& f : files) {
    const std::string name = f.filename().string();
    if (!isSvgFile(name) && f.extension() != ".png") {
      faults.push_back(name + ": not an SVG or PNG file");
      continue;
    }
    // The call needs somewhere to put w and h; only its result and the reason matter here.
    int w = 0, h = 0;
    std::string why;
    if (!checkArt(f.string(), 256, w, h, why)) faults.push_back(name + ": " + why);
  }
  EXPECT_TRUE(faults.empty()) << faults.size() << " art file(s) do not load:" << list(faults);
}

TEST(Assets, EverySoundFileDecodes) {
  const auto files = filesIn(kAssets / "sound");
  if (files.empty())
    GTEST_SKIP() << "no sounds in " << kAssets / "sound"
                 << " yet";
  // Must come before the device is opened, since SDL reads the driver name then. A driver already
  // chosen in the environment is kept.
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string why;
  // Held until the test ends, because SDL_mixer needs an open device to load sounds.
  auto device = MixerAudio::open((kAssets / "sound").string(), &why);
  ASSERT_NE(device, nullptr) << "no audio device, not even the dummy one: " << why;
  std::vector<std::string> faults;
  for (const fs::path& f : files) {
    if (!checkSound(f.string(), why)) faults.push_back(f.filename().string() + ": " + why);
  }
  EXPECT_TRUE(faults.empty()) << faults.size() << " sound file(s) do not load:" << list(faults);
}

}  // namespace
}  // namespace loaf
