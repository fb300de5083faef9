#!/bin/bash
# The layout's next step, run once from the top of the repository on a clean tree once the parallel
# branches have merged, then deleted with the commit that records the moves:
#
#   src/platform/engine/    the engine, with what was loose beside it: the session, the drawing logic,
#                           the backend interfaces, and the scene check (which builds engines of its own)
#   src/platform/backends/  the three backends: sdl/, web/ and headless/
#   src/platform/           keeps the Stage facade, the command line and services/
#   src/game.{hpp,cpp}      the game's composition root (registerGameBehaviours), beside main.cpp
#   renderer.hpp            becomes backends/sdl/sdl_main.hpp: the window loop's entry points, as
#                           backends/headless/headless_main.hpp holds the runner's
#
# It moves the files with git mv, rewrites every include and path that names them (sources, tests,
# benchmarks, tools, CMake files, docs), holds the layer check to the new places, and leaves the README's
# layer picture to a hand (said at the end). Then: cmake -S . -B build/test && cmake --build build/test -j6 && ctest.
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"
if ! git diff --quiet || ! git diff --cached --quiet; then
  echo "move_layout: commit or stash first; the tree must be clean" >&2
  exit 1
fi

p=src/platform
mkdir -p $p/backends
git mv $p/sdl $p/backends/sdl
git mv $p/web $p/backends/web
git mv $p/headless $p/backends/headless
git mv $p/session.hpp $p/engine/session.hpp
git mv $p/session.cpp $p/engine/session.cpp
git mv $p/draw.hpp $p/engine/draw.hpp
git mv $p/draw.cpp $p/engine/draw.cpp
git mv $p/backend.hpp $p/engine/backend.hpp
git mv $p/renderer.hpp $p/backends/sdl/sdl_main.hpp
git mv src/frame/scene_check.hpp $p/engine/scene_check.hpp
git mv src/frame/scene_check.cpp $p/engine/scene_check.cpp
git mv src/frame/game.hpp src/game.hpp
git mv src/frame/game.cpp src/game.cpp

# Every file that can name a path: what git tracks, but not pictures or sounds.
files=$(git ls-files | grep -Ev '\.(png|wav|svg|ttf|json)$' |
  grep -Ev '^(tools/move_layout\.sh|tools/check_layers\.cmake|README\.md)$' |
  while read -r f; do [ -f "$f" ] && [ ! -L "$f" ] && echo "$f"; done)
# shellcheck disable=SC2086
sed -i \
  -e 's#platform/sdl/#platform/backends/sdl/#g' \
  -e 's#platform/web/#platform/backends/web/#g' \
  -e 's#platform/web\([" )]\)#platform/backends/web\1#g' \
  -e 's#platform/web$#platform/backends/web#g' \
  -e 's#platform/headless/#platform/backends/headless/#g' \
  -e 's#platform/session\.\(hpp\|cpp\)#platform/engine/session.\1#g' \
  -e 's#platform/draw\.\(hpp\|cpp\)#platform/engine/draw.\1#g' \
  -e 's#platform/backend\.hpp#platform/engine/backend.hpp#g' \
  -e 's#platform/renderer\.hpp#platform/backends/sdl/sdl_main.hpp#g' \
  -e 's#frame/scene_check\.\(hpp\|cpp\)#platform/engine/scene_check.\1#g' \
  -e 's#"frame/game\.hpp"#"game.hpp"#g' \
  -e 's#src/frame/game\.\(hpp\|cpp\)#src/game.\1#g' \
  $files

# The source lists: the engine's loose files are in its folder now, and the game's root sits beside main.
sed -i \
  -e 's#^loaf_sources(LOAF_SDL_SOURCES platform/sdl)#loaf_sources(LOAF_SDL_SOURCES platform/backends/sdl)#' \
  -e 's#  loaf_sources(LOAF_WEB_SOURCES platform/web)#  loaf_sources(LOAF_WEB_SOURCES platform/backends/web)#' \
  -e 's#^loaf_sources(LOAF_RUNNER_SOURCES platform/headless)#loaf_sources(LOAF_RUNNER_SOURCES platform/backends/headless)#' \
  -e 's#^     ${CMAKE_SOURCE_DIR}/src/platform/cli.cpp ${CMAKE_SOURCE_DIR}/src/platform/engine/draw.cpp)#     ${CMAKE_SOURCE_DIR}/src/platform/cli.cpp)#' \
  -e 's#^list(APPEND LOAF_ENGINE_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/stage.cpp ${CMAKE_SOURCE_DIR}/src/platform/engine/session.cpp#list(APPEND LOAF_ENGINE_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/stage.cpp#' \
  -e 's#^loaf_sources(LOAF_GAME_SOURCES frame frontend scenes interaction)#loaf_sources(LOAF_GAME_SOURCES frame frontend scenes interaction)\nlist(APPEND LOAF_GAME_SOURCES ${CMAKE_SOURCE_DIR}/src/game.cpp)#' \
  CMakeLists.txt

# The layer check: the scene check is platform code in the platform now, and the game's root is game code.
# The game's root registers the scene check, which is one of the platform's public parts now.
sed -i \
  -e '/^# The scene check builds engines of its own/,/^set(exempt_src\/frame\/scene_check.hpp /d' \
  -e 's#^    platform/backend\.hpp$#    platform/engine/backend.hpp#' \
  -e 's#^    platform/engine/registry\.hpp$#    platform/engine/registry.hpp\n    platform/engine/scene_check.hpp#' \
  -e 's#^foreach(dir ${game_dirs})#foreach(file ${SOURCE_DIR}/src/game.cpp ${SOURCE_DIR}/src/game.hpp)\n  if(EXISTS ${file})\n    check_file(${file} TRUE)\n  endif()\nendforeach()\nforeach(dir ${game_dirs})#' \
  tools/check_layers.cmake
# The removed paragraph leaves two empty lines where one belongs.
sed -i '/^$/N;/^\n$/D' tools/check_layers.cmake

echo "move_layout: moved; now redraw the layer picture in README.md (loaf_engine: platform/engine,"
echo "  platform/services, platform/stage, platform/cli; loaf_game: frame/ frontend/ scenes/ interaction/"
echo "  and game.cpp; loaf_runner: platform/backends/headless/; loaf_sdl: platform/backends/sdl/, web/),"
echo "  update CONVENTIONS.md's Layout line, format with clang-format -i, build, test, commit, delete this file."
