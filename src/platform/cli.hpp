// The command line of the one executable: play in a window, or headless for scenarios and checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/scene_table.hpp"

namespace loaf {

struct Options {
  bool headless = false;
  int scene = 0;
  std::string settingsFile;
  std::optional<std::string> prefsFile;  // absent: the per-user data folder
  std::optional<std::string> ads;
  std::optional<std::uint32_t> seed;  // absent: see runSeeds
  int fps = 60;
  std::string script;  // "-" for stdin
  bool trace = false;
  std::optional<int> autoplay;
  std::optional<int> monkey;
  bool checkScenes = false;
  std::optional<double> untilTime;
  // headless only: the screen in pixels
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  std::optional<int> exitAfterFrames;  // window only: quit after presenting this many frames
  bool markFirstPresent = false;       // window only: print when the first frame is on screen
  bool help = false;
};

// The seeds a run plays with. Given `--seed`, or headless: that seed (1 when none is given) for
// everything, so the run repeats exactly. A window with no `--seed`: seed 1 for the scenes as ever, but
// the grown-ups' questions from `fresh()`, drawn anew at each launch, so that a child who has watched
// a grown-up answer cannot learn the answer for the next time.
struct RunSeeds {
  std::uint32_t seed = 1;
  std::optional<std::uint32_t> secret;  // absent: `seed`
};
std::uint32_t launchSeed();
RunSeeds runSeeds(const Options& o, std::uint32_t (*fresh)() = launchSeed);

// Returns an empty string, or what is wrong with the command line. `--scene` takes a scene of `scenes`.
std::string parseOptions(int argc, char** argv, Options& out, const SceneTable& scenes);
const char* usageText();

}  // namespace loaf
