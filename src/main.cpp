// Field to Loaf: one executable that plays in a window, or headless for scenarios and checks.
#include <cstdio>

#include "game.hpp"
#include "platform/backends/headless/headless_main.hpp"
#include "platform/backends/sdl/sdl_main.hpp"
#include "platform/cli.hpp"
#include "platform/engine/scene_check.hpp"
#include "platform/engine/session.hpp"

int main(int argc, char** argv) {
  // The game's registration, read here for its scene table.
  loaf::BehaviourRegistry game;
  loaf::registerGameBehaviours(game);
  loaf::Options options;
  const std::string problem = loaf::parseOptions(argc, argv, options, game.scenes);
  if (!problem.empty()) {
    std::fprintf(stderr, "loaf: %s\n%s", problem.c_str(), loaf::usageText());
    return 2;
  }
  if (options.help) {
    std::fputs(loaf::usageText(), stdout);
    return 0;
  }
  if (options.checkScenes) {
    const auto faults = loaf::checkScenes(loaf::findAssetsDir(argv[0]), loaf::registerGameBehaviours);
    for (const auto& f : faults) std::printf("%s\n", f.message.c_str());
    return faults.empty() ? 0 : 2;
  }
  if (options.headless) return loaf::runHeadless(options, argv[0], loaf::registerGameBehaviours);
  return loaf::runWindow(options, argv[0], loaf::registerGameBehaviours);
}
