/*
 * Puts a playable session together in order of dependency: settings first, then the advertising
 * network they may decide, the behaviour registry, the preference store, the advertising service,
 * and last the engine, which is handed pointers to them. Bad settings or a missing game end in a
 * SessionError. The session owns those parts, and its destructor takes the engine down before
 * them.
 */
#include "platform/session.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace loaf {

// Tries a non-empty LOAF_ASSETS, then an assets folder beside the program if it has scenes in it,
// then the path built in as LOAF_SOURCE_ASSETS.
std::string findAssetsDir(const char* argv0) {
  if (const char* env = std::getenv("LOAF_ASSETS"); env && *env) return env;
  std::error_code ec;
  if (argv0) {
    const auto beside = std::filesystem::absolute(argv0, ec).parent_path() / "assets";
    if (!ec && std::filesystem::is_directory(beside / "scenes", ec)) return beside.string();
  }
  return LOAF_SOURCE_ASSETS;
}

Session::Session(const SessionConfig& config, AudioOut* audio) {
  try {
    settings_ = config.settingsFile.empty() ? Settings::defaults() : Settings::load(config.settingsFile);
  } catch (const SettingsError& e) {
    throw SessionError(e.what());
  }
  std::string network = config.ads.value_or(settings_.adNetwork);
  // config.ads overrides the settings file and has not passed load()'s check, so the name is
  // tested here.
  if (network != "none" && network != "house")
    throw SessionError("--ads: expected none or house, not \"" + network + "\"");
  if (!config.registerGame) throw SessionError("no game to play: the session was given no behaviour types");
  config.registerGame(registry_);
  if (config.extraBehaviours) config.extraBehaviours(registry_);
  if (config.prefsFile.empty()) {
    prefs_ = std::make_unique<MemoryPrefStore>();
  } else {
    prefs_ = std::make_unique<FilePrefStore>(config.prefsFile, [](const std::string& message) {
      std::fprintf(stderr, "loaf: warning: %s\n", message.c_str());
    });
  }
  ads_ =
      std::make_unique<AdService>(network == "house" ? AdService::Network::house : AdService::Network::none,
                                  [this](std::string_view event, std::string_view arg) {
                                    // engine_ is null until the constructor's last statement, so
                                    // an event sent earlier goes untraced.
                                    if (engine_) engine_->trace().emit(event, std::string(arg));
                                  });
  ads_->setAutoClose(config.headless);
  EngineConfig ec;
  ec.assetsDir = config.assetsDir.empty() ? findAssetsDir(nullptr) : config.assetsDir;
  ec.fps = config.fps;
  ec.seed = config.seed;
  ec.viewportWidth = config.viewportWidth;
  ec.viewportHeight = config.viewportHeight;
  EngineServices services;
  services.prefs = prefs_.get();
  services.ads = ads_.get();
  services.settings = &settings_;
  services.audio = audio;
  if (const char* env = std::getenv("LOAF_LANGUAGE"); env && *env) services.languages.emplace_back(env);
  for (const std::string& l : config.languages) services.languages.push_back(l);
  services.openUrl = [this](const std::string& url) {
    if (openUrl) openUrl(url);
  };
  engine_ = std::make_unique<Engine>(ec, registry_, services);
}

Session::~Session() {
  // The engine holds plain pointers to prefs_, ads_ and settings_, so it must go while they exist.
  // Flushing afterwards also covers anything stored during its teardown.
  engine_.reset();
  if (prefs_) prefs_->flush();
}

}  // namespace loaf
