#include "platform/cli.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace loaf {
namespace {

bool toInt(const char* s, long long lo, long long hi, long long& out) {
  if (!s || !*s) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s, &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

const char* usageText() {
  return "usage: loaf [--scene N] [--settings FILE] [--prefs FILE] [--ads none|house] [--seed S] "
         "[--fullscreen]\n"
         "       loaf --headless [--fps N] [--script FILE|-] [--trace] [--autoplay [K]] [--monkey N]\n"
         "                       [--until-time T] [--scene N] [--settings FILE] [--prefs FILE] [--ads "
         "none|house]\n"
         "                       [--seed S]\n"
         "       loaf --check-scenes\n";
}

std::string parseOptions(int argc, char** argv, Options& o) {
  bool headlessOnly = false;
  std::string headlessFlag;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)what;
      return argv[++i];
    };
    long long n = 0;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--scene") {
      const char* v = value("N");
      if (!toInt(v, 0, 20, n)) return "--scene: expected a scene index from 0 to 20";
      o.scene = static_cast<int>(n);
    } else if (a == "--settings") {
      const char* v = value("FILE");
      if (!v) return "--settings: expected a file";
      o.settingsFile = v;
    } else if (a == "--prefs") {
      const char* v = value("FILE");
      if (!v || !*v) return "--prefs: expected a file";
      o.prefsFile = v;
    } else if (a == "--ads") {
      const char* v = value("NETWORK");
      if (!v || (std::string_view(v) != "none" && std::string_view(v) != "house")) {
        return "--ads: expected none or house";
      }
      o.ads = v;
    } else if (a == "--seed") {
      const char* v = value("S");
      if (!toInt(v, 0, 4294967295LL, n)) return "--seed: expected a whole number from 0 to 4294967295";
      o.seed = static_cast<std::uint32_t>(n);
    } else if (a == "--fps") {
      const char* v = value("N");
      if (!toInt(v, 1, 1000, n)) return "--fps: expected a whole number from 1 to 1000";
      o.fps = static_cast<int>(n);
      headlessOnly = true;
      headlessFlag = "--fps";
    } else if (a == "--script") {
      const char* v = value("FILE");
      if (!v || !*v) return "--script: expected a file or -";
      o.script = v;
      headlessOnly = true;
      headlessFlag = "--script";
    } else if (a == "--trace") {
      o.trace = true;
      headlessOnly = true;
      headlessFlag = "--trace";
    } else if (a == "--autoplay") {
      o.autoplay = 1;
      if (i + 1 < argc && argv[i + 1][0] != '-') {
        if (!toInt(argv[++i], 1, 1000000, n)) return "--autoplay: expected a number of play-throughs";
        o.autoplay = static_cast<int>(n);
      }
      headlessOnly = true;
      headlessFlag = "--autoplay";
    } else if (a == "--monkey") {
      const char* v = value("N");
      if (!toInt(v, 0, 100000000, n)) return "--monkey: expected a number of events";
      o.monkey = static_cast<int>(n);
      headlessOnly = true;
      headlessFlag = "--monkey";
    } else if (a == "--check-scenes") {
      o.checkScenes = true;
    } else if (a == "--until-time") {
      const char* v = value("T");
      char* end = nullptr;
      const double t = v ? std::strtod(v, &end) : -1.0;
      if (!v || !end || *end || !std::isfinite(t) || t < 0) return "--until-time: expected game seconds";
      o.untilTime = t;
      headlessOnly = true;
      headlessFlag = "--until-time";
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else {
      return "unknown option \"" + std::string(a) + "\"";
    }
  }
  if (headlessOnly && !o.headless && !o.checkScenes) return headlessFlag + " works only with --headless";
  return {};
}

}  // namespace loaf
