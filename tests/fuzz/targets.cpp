/*
 * Runs raw bytes through the readers of scenes, settings, preferences and scenarios. Scenes and
 * scenarios are read from memory and played on a new engine for each input, while the settings and
 * preference readers take a path, so their bytes go through a temporary file first. SceneFileError
 * and SettingsError are ordinary answers to bad input and end the call. The assets folder and the
 * behaviour registry are shared by the whole process, so setAssetsDir has to come before the
 * inputs it is meant for.
 */
#include "fuzz/targets.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "game.hpp"
#include "platform/backends/headless/scenario.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/scene_check.hpp"
#include "platform/services/pref_store.hpp"
#include "platform/services/settings.hpp"

namespace loaf::fuzz {
namespace {

std::string& assetsDir() {
  static std::string dir = LOAF_SOURCE_ASSETS;
  return dir;
}

const BehaviourRegistry& gameRegistry() {
  static const BehaviourRegistry r = [] {
    BehaviourRegistry reg;
    registerGameBehaviours(reg);
    return reg;
  }();
  return r;
}

// A file of this process's own holding the input, for the readers that take a path.
std::string asFile(const std::uint8_t* data, std::size_t size, const char* name) {
  // Removed when the process ends.
  struct Folder {
    // The process id keeps fuzzers that run side by side out of each other's files.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("loaf_fuzz_" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      // With an error code remove_all reports a failure instead of throwing, which would end the
      // program from a destructor.
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder dir;
  const std::string path = (dir.path / name).string();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before a
  // reader opens the path.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

void quietly(Engine& e) {
  e.onFault = [](const std::string&) {};
  e.onLoadError = [](const std::string&) {};
}

}  // namespace

void setAssetsDir(const std::string& dir) {
  assetsDir() = dir;
}

void sceneFile(const std::uint8_t* data, std::size_t size) {
  SceneDesc desc;
  try {
    desc = parseSceneText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
  } catch (const SceneFileError&) {
    return;
  }
  // What a load does: the checks, then the scene built and played for a few frames.
  const int index = desc.objects.empty() ? 0 : static_cast<int>(desc.objects.size() % 21);
  // The index follows from the input and stays within 0 to 20: 45 objects give 45 % 21 = 3.
  checkSceneDesc(gameRegistry(), assetsDir(), index, desc);
  EngineConfig config;
  config.assetsDir = assetsDir();
  Engine engine(config, gameRegistry(), EngineServices{});
  quietly(engine);
  if (!engine.loadDesc(index, desc)) return;
  for (int i = 0; i < 5; ++i) engine.frame();
}

void settingsFile(const std::uint8_t* data, std::size_t size) {
  try {
    Settings::load(asFile(data, size, "settings.json"));
  } catch (const SettingsError&) {
  }
}

void prefsFile(const std::uint8_t* data, std::size_t size) {
  const std::string path = asFile(data, size, "prefs.json");
  // The folder lasts as long as the process, so a file of this name from an earlier input would
  // still be there.
  std::filesystem::remove(path + ".corrupt");
  FilePrefStore prefs(path, [](const std::string&) {});
  prefs.getInt("IsRated", 0);
  // Writing back what was read, then flushing, takes the store through its saving path as well.
  prefs.setInt("IsRated", prefs.getInt("IsRated", 0) + 1);
  prefs.flush();
}

void scenario(const std::uint8_t* data, std::size_t size) {
  EngineConfig config;
  config.assetsDir = assetsDir();
  Engine engine(config, gameRegistry(), EngineServices{});
  quietly(engine);
  if (!engine.loadNow(0)) return;
  std::ostringstream out;
  Scenario sc(engine, out);
  // A long wait is a valid script; only its first seconds matter here.
  sc.setUntilTime(3.0);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string why;
  // The result and `why` are not looked at: a script that is turned down is as good an outcome as
  // one that runs.
  sc.run(in, "fuzz.txt", why);
}

}  // namespace loaf::fuzz
