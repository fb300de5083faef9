#include "platform/cli.hpp"

#include <cctype>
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
         "                       [--exit-after-frames N] [--mark-first-present]\n"
         "       loaf --headless [--fps N] [--script FILE|-] [--trace] [--autoplay [K]] [--monkey N]\n"
         "                       [--until-time T] [--scene N] [--settings FILE] [--prefs FILE] [--ads "
         "none|house]\n"
         "                       [--seed S] [--size WxH]\n"
         "       loaf --check-scenes\n";
}

std::string parseOptions(int argc, char** argv, Options& o, const SceneTable& scenes) {
  bool headlessOnly = false;
  std::string headlessFlag;
  std::string windowOnly;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // The value after the option, by one rule for every option: present, not empty, and without spaces
    // at either end (a quoting slip, never meant). On a fault, `bad` says what was expected.
    std::string fault;
    auto bad = [&](const char* expected, const char* v) {
      fault = std::string(a) + ": expected " + expected;
      if (v) fault += std::string(", not \"") + v + "\"";
      return fault;
    };
    auto value = [&](const char* expected) -> const char* {
      if (i + 1 >= argc) {
        bad(expected, nullptr);
        return nullptr;
      }
      const char* v = argv[++i];
      const std::string_view s = v;
      if (s.empty() || std::isspace(static_cast<unsigned char>(s.front())) ||
          std::isspace(static_cast<unsigned char>(s.back()))) {
        bad(expected, v);
        return nullptr;
      }
      return v;
    };
    long long n = 0;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--scene") {
      const std::string want = "a scene index from " + scenes.range();
      const char* v = value(want.c_str());
      if (!v) return fault;
      if (!toInt(v, 0, scenes.count() - 1, n)) return bad(want.c_str(), v);
      o.scene = static_cast<int>(n);
    } else if (a == "--settings") {
      const char* v = value("a file");
      if (!v) return fault;
      o.settingsFile = v;
    } else if (a == "--prefs") {
      const char* v = value("a file");
      if (!v) return fault;
      o.prefsFile = v;
    } else if (a == "--ads") {
      constexpr const char* kWant = "none or house";
      const char* v = value(kWant);
      if (!v) return fault;
      if (std::string_view(v) != "none" && std::string_view(v) != "house") return bad(kWant, v);
      o.ads = v;
    } else if (a == "--seed") {
      constexpr const char* kWant = "a whole number from 0 to 4294967295";
      const char* v = value(kWant);
      if (!v) return fault;
      if (!toInt(v, 0, 4294967295LL, n)) return bad(kWant, v);
      o.seed = static_cast<std::uint32_t>(n);
    } else if (a == "--fps") {
      constexpr const char* kWant = "a whole number from 1 to 1000";
      const char* v = value(kWant);
      if (!v) return fault;
      if (!toInt(v, 1, 1000, n)) return bad(kWant, v);
      o.fps = static_cast<int>(n);
      headlessOnly = true;
      headlessFlag = "--fps";
    } else if (a == "--script") {
      const char* v = value("a file or -");
      if (!v) return fault;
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
        constexpr const char* kWant = "a number of play-throughs";
        const char* v = value(kWant);
        if (!v) return fault;
        if (!toInt(v, 1, 1000000, n)) return bad(kWant, v);
        o.autoplay = static_cast<int>(n);
      }
      headlessOnly = true;
      headlessFlag = "--autoplay";
    } else if (a == "--monkey") {
      constexpr const char* kWant = "a number of events";
      const char* v = value(kWant);
      if (!v) return fault;
      if (!toInt(v, 0, 100000000, n)) return bad(kWant, v);
      o.monkey = static_cast<int>(n);
      headlessOnly = true;
      headlessFlag = "--monkey";
    } else if (a == "--check-scenes") {
      o.checkScenes = true;
    } else if (a == "--until-time") {
      constexpr const char* kWant = "game seconds";
      const char* v = value(kWant);
      if (!v) return fault;
      char* end = nullptr;
      const double t = std::strtod(v, &end);
      if (!end || *end || !std::isfinite(t) || t < 0) return bad(kWant, v);
      o.untilTime = t;
      headlessOnly = true;
      headlessFlag = "--until-time";
    } else if (a == "--size") {
      // Wide and tall enough to lay a scene out, small enough that a screenshot stays a screenshot.
      constexpr const char* kWant = "WIDTHxHEIGHT, each from 160 to 8192 pixels";
      const char* v = value(kWant);
      if (!v) return fault;
      const std::string_view s = v;
      const auto x = s.find('x');
      if (x == std::string_view::npos) return bad(kWant, v);
      const std::string w(s.substr(0, x));
      const std::string h(s.substr(x + 1));
      long long hh = 0;
      if (w.empty() || h.empty() || !std::isdigit(static_cast<unsigned char>(w[0])) ||
          !std::isdigit(static_cast<unsigned char>(h[0])) || !toInt(w.c_str(), 160, 8192, n) ||
          !toInt(h.c_str(), 160, 8192, hh))
        return bad(kWant, v);
      o.width = static_cast<int>(n);
      o.height = static_cast<int>(hh);
      headlessOnly = true;
      headlessFlag = "--size";
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--exit-after-frames") {
      const char* v = value("N");
      if (!toInt(v, 1, 100000000, n)) return "--exit-after-frames: expected a number of frames from 1";
      o.exitAfterFrames = static_cast<int>(n);
      windowOnly = "--exit-after-frames";
    } else if (a == "--mark-first-present") {
      o.markFirstPresent = true;
      windowOnly = "--mark-first-present";
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else {
      return "unknown option \"" + std::string(a) + "\"";
    }
  }
  if (headlessOnly && !o.headless && !o.checkScenes) return headlessFlag + " works only with --headless";
  if (!windowOnly.empty() && (o.headless || o.checkScenes)) return windowOnly + " works only in a window";
  return {};
}

}  // namespace loaf
