#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need, when any is missing.
# Usage: tools/deps.sh [--test]   (--test adds what the tests need: Xvfb for the window test, the
# package tools and validators for the package test)
set -euo pipefail
pkgs=(cmake g++ pkg-config libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
      nlohmann-json3-dev fonts-sil-andika)
if [[ "${1:-}" == "--test" ]]; then
  pkgs+=(libgtest-dev libbenchmark-dev xvfb xauth clang libclang-rt-14-dev dpkg-dev appstream desktop-file-utils file)
fi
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
