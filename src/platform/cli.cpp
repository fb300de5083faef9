/*
 * Turns the command line into an Options record and picks the seeds a run plays with. parseOptions
 * walks the arguments once, storing values as it goes and noting which mode each option belongs
 * to. Those notes are compared with the mode only after the last argument, so --headless may stand
 * anywhere on the line. Faults travel back as text, and an empty string means the line was
 * accepted. runSeeds then reads the finished Options, and asks for fresh randomness only for a
 * window without a seed.
 */
#include "platform/cli.hpp"

#include <cctype>
#include <chrono>
#include <cmath>
#include <exception>
#include <random>
#include <string_view>
#include <vector>

#include "platform/engine/text.hpp"

namespace loaf {
namespace {

// A null text is refused here, before parseInteger sees it.
bool toInt(const char* s, long long lo, long long hi, long long& out) {
  return s && parseInteger(s, lo, hi, out);
}

// Where an option means something: in both modes, headless only, or in a window only.
enum class Applies { both, headless, window };

}  // namespace

// If the random device throws, entropy stays 0 and the two clocks alone make up the result.
std::uint32_t launchSeed() {
  std::uint32_t entropy = 0;
  try {
    std::random_device device;
    entropy = device();
  } catch (const std::exception&) {
    // No entropy to be had: the clock alone still differs from one launch to the next.
  }
  // Some systems' random device repeats from one start to the next; the clock never does.
  const auto ticks = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                     static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // Folds the upper half of the 64-bit ticks onto the lower one, so that both halves count in the
  // 32-bit seed.
  return entropy ^ static_cast<std::uint32_t>(ticks) ^ static_cast<std::uint32_t>(ticks >> 32);
}

// With --seed 7 this gives seed 7 and no secret; headless without a seed gives 1 and no secret.
// Only the remaining case calls `fresh`, so a repeatable run draws nothing from outside.
RunSeeds runSeeds(const Options& o, std::uint32_t (*fresh)()) {
  if (o.seed || o.headless) return {.seed = o.seed.value_or(1), .secret = std::nullopt};
  return {.seed = 1, .secret = fresh()};
}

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

// Writes into `o` as it reads, so after a fault the options before it are already stored. An
// option given twice keeps its later value.
std::string parseOptions(int argc, char** argv, Options& o, const SceneTable& scenes) {
  // Every option given, with where it applies: checked against the mode once the whole line is read.
  std::vector<std::pair<std::string, Applies>> given;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // The value after the option, by one rule for every option: present, not empty, and without spaces
    // at either end (a quoting slip, never meant). On a fault, `bad` says what was expected.
    std::string fault;
    // Stores the message and also returns it: a branch can return the call directly for a value
    // out of range, or return `fault` after value() has given null.
    auto bad = [&](const char* expected, const char* v) {
      fault = std::string(a) + ": expected " + expected;
      if (v) fault += ", not " + quote(v);
      return fault;
    };
    // Moves `i` onto the value, so the loop does not read it again as an option. A leading dash is
    // accepted, which --script needs for its "-".
    auto value = [&](const char* expected) -> const char* {
      if (i + 1 >= argc) {
        bad(expected, nullptr);
        return nullptr;
      }
      const char* v = argv[++i];
      const std::string_view s = v;
      // The empty test must come first, since front() and back() of an empty view are undefined.
      // The casts are needed because isspace is undefined for negative chars, such as the bytes of
      // an accented file name.
      if (s.empty() || std::isspace(static_cast<unsigned char>(s.front())) ||
          std::isspace(static_cast<unsigned char>(s.back()))) {
        bad(expected, v);
        return nullptr;
      }
      return v;
    };
    auto note = [&](Applies where) { given.emplace_back(std::string(a), where); };
    long long n = 0;
    if (a == "--headless") {
      o.headless = true;
      note(Applies::headless);
    } else if (a == "--scene") {
      const std::string want = "a scene index from " + scenes.range();
      const char* v = value(want.c_str());
      if (!v) return fault;
      // Scene indexes start at 0, so a table of 12 scenes ends at 11.
      if (!toInt(v, 0, scenes.count() - 1, n)) return bad(want.c_str(), v);
      o.scene = static_cast<int>(n);
      note(Applies::both);
    } else if (a == "--settings") {
      const char* v = value("a file");
      if (!v) return fault;
      o.settingsFile = v;
      note(Applies::both);
    } else if (a == "--prefs") {
      const char* v = value("a file");
      if (!v) return fault;
      o.prefsFile = v;
      note(Applies::both);
    } else if (a == "--ads") {
      constexpr const char* kWant = "none or house";
      const char* v = value(kWant);
      if (!v) return fault;
      if (std::string_view(v) != "none" && std::string_view(v) != "house") return bad(kWant, v);
      o.ads = v;
      note(Applies::both);
    } else if (a == "--seed") {
      constexpr const char* kWant = "a whole number from 0 to 4294967295";
      const char* v = value(kWant);
      if (!v) return fault;
      // The upper bound is the largest 32-bit value, so the cast below loses nothing.
      if (!toInt(v, 0, 4294967295LL, n)) return bad(kWant, v);
      o.seed = static_cast<std::uint32_t>(n);
      note(Applies::both);
    } else if (a == "--fps") {
      constexpr const char* kWant = "a whole number from 1 to 1000";
      const char* v = value(kWant);
      if (!v) return fault;
      if (!toInt(v, 1, 1000, n)) return bad(kWant, v);
      o.fps = static_cast<int>(n);
      note(Applies::headless);
    } else if (a == "--script") {
      const char* v = value("a file or -");
      if (!v) return fault;
      o.script = v;
      note(Applies::headless);
    } else if (a == "--trace") {
      o.trace = true;
      note(Applies::headless);
    } else if (a == "--autoplay") {
      o.autoplay = 1;
      // The count is optional: in "--autoplay --trace" the dash leaves the 1 in place and --trace
      // for the next round, while "--autoplay 5" stores 5. An empty argument does enter here, and
      // value() refuses it.
      if (i + 1 < argc && argv[i + 1][0] != '-') {
        constexpr const char* kWant = "a number of play-throughs";
        const char* v = value(kWant);
        if (!v) return fault;
        if (!toInt(v, 1, 1000000, n)) return bad(kWant, v);
        o.autoplay = static_cast<int>(n);
      }
      note(Applies::headless);
    } else if (a == "--monkey") {
      constexpr const char* kWant = "a number of events";
      const char* v = value(kWant);
      if (!v) return fault;
      if (!toInt(v, 0, 100000000, n)) return bad(kWant, v);
      o.monkey = static_cast<int>(n);
      note(Applies::headless);
    } else if (a == "--check-scenes") {
      // Not noted in `given`: the check at the end refuses whatever is noted once checkScenes is
      // set, and would refuse this option itself.
      o.checkScenes = true;
    } else if (a == "--until-time") {
      constexpr const char* kWant = "game seconds";
      const char* v = value(kWant);
      if (!v) return fault;
      double t = 0;
      // Infinity and not-a-number both pass a plain `t < 0` test, hence the finite check.
      if (!parseDecimal(v, t) || !std::isfinite(t) || t < 0) return bad(kWant, v);
      o.untilTime = t;
      note(Applies::headless);
    } else if (a == "--size") {
      // Wide and tall enough to lay a scene out, small enough that a screenshot stays a screenshot.
      constexpr const char* kWant = "WIDTHxHEIGHT, each from 160 to 8192 pixels";
      const char* v = value(kWant);
      if (!v) return fault;
      const std::string_view s = v;
      const auto x = s.find('x');
      if (x == std::string_view::npos) return bad(kWant, v);
      long long hh = 0;
      // Both halves are parsed before either is stored, so a bad height does not leave a new width
      // behind.
      if (!parseInteger(s.substr(0, x), 160, 8192, n) || !parseInteger(s.substr(x + 1), 160, 8192, hh))
        return bad(kWant, v);
      o.width = static_cast<int>(n);
      o.height = static_cast<int>(hh);
      note(Applies::headless);
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
      note(Applies::window);
    } else if (a == "--exit-after-frames") {
      constexpr const char* kWant = "a number of frames from 1";
      const char* v = value(kWant);
      if (!v) return fault;
      if (!toInt(v, 1, 100000000, n)) return bad(kWant, v);
      o.exitAfterFrames = static_cast<int>(n);
      note(Applies::window);
    } else if (a == "--mark-first-present") {
      o.markFirstPresent = true;
      note(Applies::window);
    } else if (a == "--help" || a == "-h") {
      // Does not end the parsing: a faulty option later on the line is still reported.
      o.help = true;
    } else {
      return "unknown option " + quote(a);
    }
  }
  // One rule: an option that means nothing in the mode asked for is refused, never quietly ignored.
  for (const auto& [name, where] : given) {
    // `given` keeps the order of the command line, so the first misfit is the one named.
    if (o.checkScenes) return name + " does not apply to --check-scenes";
    if (where == Applies::headless && !o.headless) return name + " works only with --headless";
    if (where == Applies::window && o.headless) return name + " works only in a window";
  }
  return {};
}

}  // namespace loaf
