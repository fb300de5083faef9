// The layers are held by the build (tools/check_layers.cmake runs before the engine and the game
// compile): these are the slips it must catch, each in a tiny source tree of its own, and the game's own
// tree, which must pass.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/stage.hpp"
#include "temp_dir.hpp"

namespace loaf {
namespace {

namespace fs = std::filesystem;

// Game code has only the Stage's operations: the engine behind it is not one of them.
template <class S>
concept ReachesTheEngine = requires(S& s) {
  // Asked through a template parameter, a missing or inaccessible engine() makes the concept false
  // instead of stopping the build.
  s.engine();
};
static_assert(!ReachesTheEngine<Stage>);

struct Checked {
  // Stays -1 when the command could not be started, so a run that never happened cannot pass for a
  // clean tree.
  int status = -1;
  std::string out;
};

Checked check(const fs::path& sourceDir) {
  // The script is always the one in LOAF_SOURCE_DIR; only the tree it inspects changes. Single
  // quotes keep paths with spaces whole, but a path holding a single quote would end them early.
  // popen captures standard output alone, so 2>&1 is what brings error messages into the result.
  const std::string cmd = std::string("'") + LOAF_CMAKE + "' -DSOURCE_DIR='" + sourceDir.string() + "' -P '" +
                          LOAF_SOURCE_DIR + "/tools/check_layers.cmake' 2>&1";
  Checked r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  // Called once the output is read to its end, so the child is not cut off while writing. The
  // result is a wait status, not the plain exit code: on Linux an exit code of 1 arrives as 256.
  // Compare it with zero only.
  r.status = pclose(p);
  return r;
}

// A tree with one file.
fs::path treeWith(const std::string& file, const std::string& text) {
  // Numbers the trees layers_1, layers_2 and so on, so no case sees the file of another.
  static int serial = 0;
  const fs::path dir = testing::processTempDir() / ("layers_" + std::to_string(++serial));
  fs::remove_all(dir);
  fs::create_directories((dir / file).parent_path());
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // check reads it.
  std::ofstream(dir / file) << text;
  return dir;
}

TEST(Layers, TheGamesOwnTreeHolds) {
  const Checked r = check(LOAF_SOURCE_DIR);
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(Layers, EachSlipFailsTheCheckNamingTheFileAndTheInclude) {
  struct Case {
    const char* file;
    const char* text;
    const char* says;
  };
  // Nothing here is compiled, so the included headers need not exist in the tree. Some spellings
  // would escape a plain search for "#include <SDL": spaces around the hash, lower-case sdl2,
  // __has_include.
  const Case cases[] = {
      {"src/frame/a.cpp", "#include <SDL2/SDL.h>\n", "src/frame/a.cpp: includes <SDL2/SDL.h>, but game code"},
      {"src/scenes/mill/a.hpp", "  #  include \"SDL_mixer.h\"\n", "includes \"SDL_mixer.h\", but game code"},
      {"src/frontend/a.cpp", "#include <sdl2/SDL_image.h>\n", "includes <sdl2/SDL_image.h>"},
      {"src/interaction/a.cpp", "#if __has_include(<SDL.h>)\n#endif\n", "includes <SDL.h>"},
      {"src/frame/a.cpp", "#include \"platform/backends/sdl/art.hpp\"\n",
       "includes \"platform/backends/sdl/art.hpp\""},
      {"src/frame/a.cpp", "#include \"platform/engine/engine.hpp\"\n", "one of the engine's insides"},
      {"src/scenes/a.cpp", "#include \"platform/engine/world.hpp\"\n", "one of the engine's insides"},
      {"src/frame/a.cpp", "#include \"platform/backends/headless/scenario.hpp\"\n",
       "one of the engine's insides"},
      {"src/frame/a.cpp", "#include \"../platform/stage.hpp\"\n", "a path that climbs out of its folder"},
      {"src/frame/a.cpp", "#include LOAF_HEADER\n", "an include spelt by a macro cannot be checked"},
      {"src/frame/a.cpp", "extern \"C\" int SDL_Init(unsigned);\n", "declares C functions"},
      {"src/platform/engine/a.cpp", "#include \"frame/game.hpp\"\n", "no platform file includes game code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Checked r = check(treeWith(c.file, c.text));
    EXPECT_NE(r.status, 0);
    // A non-zero status could also mean that the script did not run; the message shows that it
    // failed for this slip.
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
}

TEST(Layers, WhatGameCodeMayIncludePasses) {
  // tween.hpp passes although engine.hpp and world.hpp of the same folder are refused above, so
  // the folder as a whole is not closed to game code.
  const Checked r =
      check(treeWith("src/frame/a.cpp",
                     "#include <vector>\n#include \"platform/stage.hpp\"\n"
                     "#include \"platform/engine/tween.hpp\"\n#include \"frame/scene_table.hpp\"\n"
                     "#include \"platform/services/pref_store.hpp\"\n"));
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
}  // namespace loaf
