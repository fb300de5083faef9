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
  std::uint32_t seed = 1;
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

// Returns an empty string, or what is wrong with the command line. `--scene` takes a scene of `scenes`.
std::string parseOptions(int argc, char** argv, Options& out, const SceneTable& scenes);
const char* usageText();

}  // namespace loaf
