#!/usr/bin/env bash
# Builds the game for the browser: build/web/site/ holds the page (index.html and its files).
# The libraries are built once from Debian's sources into LOAF_WEB_CACHE (default
# ~/.cache/field-to-loaf/web-deps, shared by every clone) and reused while their sources, the compiler
# and tools/web's scripts stay the same.
# Usage: tools/web/build.sh   (tools/web/serve.sh then serves it on 127.0.0.1)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

pkgs=(emscripten cmake ninja-build dpkg-dev nlohmann-json3-dev fonts-sil-andika python3-fonttools)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing missing packages: ${missing[*]}"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Debian's emscripten runs its JavaScript tools on the system's node with Debian's node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
deps=${LOAF_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/field-to-loaf/web-deps}
tools/web/build_deps.sh "$deps" "$deps.work"

echo "== web build"
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DLOAF_WEB_DEPS="$deps" \
  -DLOAF_TESTS=OFF -DLOAF_BENCH=OFF >build/web-configure.log 2>&1 || {
  cat build/web-configure.log >&2
  exit 1
}
cmake --build build/web -j"$(nproc)"
total=$(du -cb build/web/site/* | tail -1 | cut -f1)
echo "web page: build/web/site ($total bytes in all)"
