/*
 * Plays the game without a window: it builds a session from the options, loads the first scene,
 * then advances frames from a script, random input, automatic play and plain waiting, in that
 * order. One Scenario carries each stage, so the time limit and the early stop hold across them.
 * The engine's callbacks only record load errors and faults, which are turned into an exit status
 * at the end. Setup and load failures give 2, faults and failed play give 1.
 */
#include "platform/headless/headless_main.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "platform/cli.hpp"
#include "platform/headless/autoplay.hpp"
#include "platform/headless/monkey.hpp"
#include "platform/headless/scenario.hpp"
#include "platform/renderer.hpp"
#include "platform/session.hpp"

namespace loaf {

int runHeadless(const Options& o, const char* argv0, const GameRegistration& game) {
  SessionConfig config;
  config.registerGame = game;
  config.assetsDir = findAssetsDir(argv0);
  config.settingsFile = o.settingsFile;
  config.prefsFile = o.prefsFile ? *o.prefsFile : defaultPrefsFile();
  config.ads = o.ads;
  config.seed = o.seed;
  config.fps = o.fps;
  config.viewportWidth = o.width;
  config.viewportHeight = o.height;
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
    engine.trace().addListener([](const std::string& line) { std::cout << line << '\n'; });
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
  // The trace listener has to be attached by now, or the printed trace would lack this line.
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
  // Loading can already have raised a fault, and stopRequested is looked at only after a frame, so
  // this leaves before the first one.
  if (!faults.empty()) return reportFaults();

  int status = 0;
  if (!o.script.empty()) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (o.script != "-") {
      std::error_code ec;
      // On Linux a stream can open a folder without an error and then read nothing. A path that
      // does not exist gives false here and fails at the open below.
      if (std::filesystem::is_directory(o.script, ec)) {
        std::fprintf(stderr, "loaf: %s: is a folder, not a script\n", o.script.c_str());
        return 2;
      }
      file.open(o.script);
      if (!file) {
        std::fprintf(stderr, "loaf: %s: cannot open the script\n", o.script.c_str());
        return 2;
      }
      in = &file;
    }
    std::string why;
    status = sc.run(*in, o.script == "-" ? "stdin" : o.script, why);
    // When a fault or a load error ended the script, its own message is printed further down
    // instead.
    if (status != 0 && loadError.empty() && faults.empty()) std::fprintf(stderr, "loaf: %s\n", why.c_str());
  }
  if (status == 0 && o.monkey) runMonkey(sc, engine, *o.monkey, o.seed);
  if (status == 0 && o.autoplay && !sc.stopped()) {
    const AutoplayResult played = autoplay(sc, engine, *o.autoplay);
    if (played.finished) {
      out << autoplaySummary(played) << '\n';
    } else if (faults.empty() && loadError.empty()) {
      std::fprintf(stderr, "loaf: autoplay: %s\n", played.problem.c_str());
      status = 1;
    }
  }
  // Spends the time left after the other stages in frames without input; a fault or failed load
  // ends the loop too.
  if (status == 0 && o.untilTime && !sc.stopped()) {
    while (!sc.stopped()) sc.step();
  }
  out.flush();
  // Faults come first: a run with both a fault and a load error returns 1, not 2.
  if (!faults.empty()) return reportFaults();
  if (!loadError.empty()) {
    std::fprintf(stderr, "loaf: %s\n", loadError.c_str());
    return 2;
  }
  return status;
}

}  // namespace loaf
