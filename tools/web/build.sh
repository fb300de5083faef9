#!/usr/bin/env bash
# Builds the game for the browser: build/web/site/ holds the page (index.html and its files).
# The libraries are built once from Debian's sources into LOAF_WEB_CACHE (default
# ~/.cache/field-to-loaf/web-deps, shared by every clone) and reused while their sources, the compiler
# and tools/web's scripts stay the same.
# Usage: tools/web/build.sh   (tools/web/serve.sh then serves it on 127.0.0.1)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

tools/deps.sh --only emscripten cmake ninja-build dpkg-dev nlohmann-json3-dev fonts-sil-andika python3-fonttools \
  python3-brotli

# Debian's emscripten runs its JavaScript tools on the system's node with Debian's node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
deps=${LOAF_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/field-to-loaf/web-deps}
tools/web/build_deps.sh "$deps" "$deps.work"

echo "== web build"
mkdir -p build
# The game's own code at -Oz, the smallest the compiler makes it: about 100 KB less wasm than -Os.
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_CXX_FLAGS_MINSIZEREL="-Oz -DNDEBUG" -DLOAF_WEB_DEPS="$deps" \
  -DLOAF_TESTS=OFF -DLOAF_BENCH=OFF >build/web-configure.log 2>&1 || {
  cat build/web-configure.log >&2
  exit 1
}
cmake --build build/web -j"$(nproc)"
total=$(find build/web/site -type f ! -name '*.gz' ! -name '*.br' -printf '%s\n' | awk '{s += $1} END {print s}')
brotli=$(find build/web/site -type f -name '*.br' -printf '%s\n' | awk '{s += $1} END {print s}')
echo "web page: build/web/site ($total bytes in all; the compressible files $brotli bytes as brotli)"
