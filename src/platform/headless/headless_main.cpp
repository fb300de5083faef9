#include "platform/headless/headless_main.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "platform/cli.hpp"
#include "platform/headless/scenario.hpp"
#include "platform/renderer.hpp"
#include "platform/session.hpp"

namespace loaf {
namespace {

// Random pointer events anywhere: taps, presses, drags and releases, also on disabled controls and in
// the middle of animations. Seeded, so a run that breaks something can be repeated.
void runMonkey(Scenario& sc, Engine& e, int events, std::uint32_t seed) {
  std::mt19937 rng(seed * 2654435761u + 17u);
  auto uni = [&rng](float lo, float hi) {
    return lo + (hi - lo) * (static_cast<float>(rng() >> 8) * (1.0f / 16777216.0f));
  };
  const float w = static_cast<float>(e.viewportWidth());
  const float h = static_cast<float>(e.viewportHeight());
  using K = PointerEvent::Kind;
  for (int i = 0; i < events && !sc.stopped(); ++i) {
    const float x = uni(0, w);
    const float y = uni(0, h);
    switch (rng() % 5) {
      case 0:  // a tap
        sc.step({{K::down, x, y}});
        sc.step({{K::up, x, y}});
        break;
      case 1:  // a press, held a while
        sc.step({{K::move, x, y}, {K::down, x, y}});
        break;
      case 2: {  // a drag across the screen
        const float tx = uni(0, w);
        const float ty = uni(0, h);
        sc.step({{K::down, x, y}});
        const int frames = 1 + static_cast<int>(rng() % 40);
        for (int f = 1; f <= frames; ++f) {
          const float t = static_cast<float>(f) / static_cast<float>(frames);
          sc.step({{K::move, x + (tx - x) * t, y + (ty - y) * t}});
        }
        sc.step({{K::up, tx, ty}});
        break;
      }
      case 3:  // a release wherever the pointer is
        sc.step({{K::up, x, y}});
        break;
      default:  // a pause
        sc.stepFrames(1 + static_cast<int>(rng() % 30));
        break;
    }
  }
}

}  // namespace

int runHeadless(const Options& o, const char* argv0, const GameRegistration& game) {
  if (o.autoplay) {
    std::fputs("loaf: --autoplay is not built yet\n", stderr);
    return 2;
  }
  SessionConfig config;
  config.registerGame = game;
  config.assetsDir = findAssetsDir(argv0);
  config.settingsFile = o.settingsFile;
  config.prefsFile = o.prefsFile ? *o.prefsFile : defaultPrefsFile();
  config.ads = o.ads;
  config.seed = o.seed;
  config.fps = o.fps;
  config.headless = true;
  std::unique_ptr<Session> session;
  try {
    session = std::make_unique<Session>(config);
  } catch (const SessionError& e) {
    std::fprintf(stderr, "loaf: %s\n", e.what());
    return 2;
  }
  Engine& engine = session->engine();
  std::ostream& out = std::cout;
  if (o.trace) {
    engine.trace().addListener([&out = out](const std::string& line) { out << line << '\n'; });
  }
  std::string loadError;
  engine.onLoadError = [&loadError](const std::string& message) {
    if (loadError.empty()) loadError = message;
  };
  // A mistake in scene code fails the run once the frame it happened in is over.
  std::vector<std::string> faults;
  engine.onFault = [&faults](const std::string& message) { faults.push_back(message); };
  auto reportFaults = [&faults] {
    for (const std::string& f : faults) std::fprintf(stderr, "loaf: fault: %s\n", f.c_str());
    return 1;
  };

  engine.trace().setScene(o.scene);
  engine.trace().emit("load", o.scene);
  std::string error;
  if (!engine.loadNow(o.scene, &error)) {
    std::fprintf(stderr, "loaf: %s\n", error.c_str());
    return 2;
  }

  Scenario sc(engine, out);
  sc.setScreenshot(
      [&engine](const std::string& file, std::string& why) { return renderToPng(engine, file, why); });
  if (o.untilTime) sc.setUntilTime(*o.untilTime);
  sc.stopRequested = [&loadError, &faults] { return !loadError.empty() || !faults.empty(); };
  if (!faults.empty()) return reportFaults();

  int status = 0;
  if (!o.script.empty()) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (o.script != "-") {
      file.open(o.script);
      if (!file) {
        std::fprintf(stderr, "loaf: %s: cannot open the script\n", o.script.c_str());
        return 2;
      }
      in = &file;
    }
    std::string why;
    status = sc.run(*in, o.script == "-" ? "stdin" : o.script, why);
    if (status != 0 && loadError.empty() && faults.empty()) std::fprintf(stderr, "loaf: %s\n", why.c_str());
  }
  if (status == 0 && o.monkey) runMonkey(sc, engine, *o.monkey, o.seed);
  if (status == 0 && o.untilTime && !sc.stopped()) {
    while (!sc.stopped()) sc.step();
  }
  out.flush();
  if (!faults.empty()) return reportFaults();
  if (!loadError.empty()) {
    std::fprintf(stderr, "loaf: %s\n", loadError.c_str());
    return 2;
  }
  return status;
}

}  // namespace loaf
