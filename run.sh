#!/usr/bin/env bash
# Builds the game and starts it in a window. Extra arguments go to the game (e.g. --fullscreen).
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DLOAF_TESTS=OFF -DLOAF_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target loaf
exec build/release/loaf "$@"
