#include "platform/engine/session.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace loaf {

namespace {

// The running program's own file. A program started through PATH (from the desktop menu, say) gets a
// bare name as argv[0], so the kernel's link is asked first.
std::filesystem::path programFile(const char* argv0) {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self;
  if (!argv0 || !*argv0) return {};
  const auto given = std::filesystem::absolute(argv0, ec);
  return ec ? std::filesystem::path() : given;
}

}  // namespace

std::string findAssetsDir(const char* argv0) {
  if (const char* env = std::getenv("LOAF_ASSETS"); env && *env) return env;
  std::error_code ec;
  const auto program = programFile(argv0);
  if (!program.empty()) {
    const auto dir = program.parent_path();
    // A copy unpacked with its assets beside it, then the installed layout (bin/ and share/ as siblings).
    for (const auto& place : {dir / "assets", dir.parent_path() / "share" / "field-to-loaf" / "assets"}) {
      if (std::filesystem::is_directory(place / "scenes", ec)) return place.string();
    }
  }
  // The build tree plays the source tree's assets, so an edited scene file shows on the next reload.
  return LOAF_SOURCE_ASSETS;
}

Session::Session(const SessionConfig& config, AudioOut* audio) {
  try {
    settings_ = config.settingsFile.empty() ? Settings::defaults() : Settings::load(config.settingsFile);
  } catch (const SettingsError& e) {
    throw SessionError(e.what());
  }
  std::string network = config.ads.value_or(settings_.adNetwork);
  if (network != "none" && network != "house")
    throw SessionError("--ads: expected none or house, not \"" + network + "\"");
  if (!config.registerGame) throw SessionError("no game to play: the session was given no behaviour types");
  config.registerGame(registry_);
  if (config.extraBehaviours) config.extraBehaviours(registry_);
  if (config.prefsFile.empty()) {
    prefs_ = std::make_unique<MemoryPrefStore>();
  } else {
    // The file is made when the game first saves, its folder never: a folder that is not there is a
    // slip of the command line, said at once rather than found out at the first save.
    const std::filesystem::path folder = std::filesystem::path(config.prefsFile).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
      throw SessionError(config.prefsFile + ": " +
                         (std::filesystem::exists(folder, ec) ? folder.string() + " is not a folder"
                                                              : "no folder " + folder.string()) +
                         " to keep the preferences in");
    }
    prefs_ = std::make_unique<FilePrefStore>(config.prefsFile, [](const std::string& message) {
      std::fprintf(stderr, "loaf: warning: %s\n", message.c_str());
    });
  }
  ads_ =
      std::make_unique<AdService>(network == "house" ? AdService::Network::house : AdService::Network::none,
                                  [this](std::string_view event, std::string_view arg) {
                                    if (engine_) engine_->trace().emit(event, std::string(arg));
                                  });
  ads_->setAutoClose(config.headless);
  EngineConfig ec;
  ec.assetsDir = config.assetsDir.empty() ? findAssetsDir(nullptr) : config.assetsDir;
  ec.fps = config.fps;
  ec.seed = config.seed;
  ec.secretSeed = config.secretSeed;
  ec.viewportWidth = config.viewportWidth;
  ec.viewportHeight = config.viewportHeight;
  EngineServices services;
  services.prefs = prefs_.get();
  services.ads = ads_.get();
  services.settings = &settings_;
  services.audio = audio;
  if (const char* env = std::getenv("LOAF_LANGUAGE"); env && *env) services.languages.emplace_back(env);
  for (const std::string& l : config.languages) services.languages.push_back(l);
  services.addToHomeScreen = config.addToHomeScreen;
  services.openUrl = [this](const std::string& url, std::function<void(bool)> done) {
    // Without a browser (headless, tests) the page counts as opened.
    if (!openUrl) {
      if (done) done(true);
      return;
    }
    openUrl(url, std::move(done));
  };
  engine_ = std::make_unique<Engine>(ec, registry_, services);
}

Session::~Session() {
  engine_.reset();
  if (prefs_) prefs_->flush();
}

}  // namespace loaf
