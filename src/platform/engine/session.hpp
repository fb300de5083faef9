// One running game: settings, preferences, the ad service, the behaviour registry and the engine,
// wired together the same way for the window and for headless runs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/engine/registry.hpp"
#include "platform/services/ad_service.hpp"
#include "platform/services/pref_store.hpp"
#include "platform/services/settings.hpp"

namespace loaf {

struct SessionConfig {
  std::string assetsDir;           // empty: found next to the program or in the source tree
  std::string settingsFile;        // empty: built-in defaults
  std::string prefsFile;           // empty: in memory only
  std::optional<std::string> ads;  // "none" or "house"; overrides the settings
  std::uint32_t seed = 1;
  std::optional<std::uint32_t> secretSeed;  // absent: `seed` (see EngineConfig)
  int fps = 60;
  int viewportWidth = 1280;
  int viewportHeight = 720;
  bool headless = true;
  // The languages the system prefers, best first (the window asks SDL). LOAF_LANGUAGE, when set, goes
  // before them, so a run can be shown in any language.
  std::vector<std::string> languages;
  // In a browser page not yet added to the home screen: the grown-ups' corner tells how to add it.
  bool addToHomeScreen = false;
  // The game's behaviour types, handed down by main (the platform knows no game code).
  GameRegistration registerGame;
  // More behaviour types beside the game's (tests and tools).
  std::function<void(BehaviourRegistry&)> extraBehaviours;
};

class SessionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the game's assets live: LOAF_ASSETS, else an assets/ folder beside the program, else the installed
// data folder (share/field-to-loaf/assets beside the program's bin/), else the source tree's.
std::string findAssetsDir(const char* argv0);

class Session {
 public:
  // Throws SessionError (bad settings) with a message naming the file.
  explicit Session(const SessionConfig& config, AudioOut* audio = nullptr);
  ~Session();

  Engine& engine() { return *engine_; }
  AdService& ads() { return *ads_; }
  PrefStore& prefs() { return *prefs_; }
  const Settings& settings() const { return settings_; }
  const BehaviourRegistry& registry() const { return registry_; }
  // Opens a page in the browser, true when it opened; unset, nothing is opened and every page counts
  // as opened (headless runs: the trace's "url" line is the record of it).
  std::function<void(const std::string&, std::function<void(bool opened)>)> openUrl;

 private:
  Settings settings_;
  BehaviourRegistry registry_;
  std::unique_ptr<PrefStore> prefs_;
  std::unique_ptr<AdService> ads_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace loaf
