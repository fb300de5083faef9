#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need, when any is missing.
# Usage: tools/deps.sh [--test] [--only] [PACKAGE...]   (--test adds what the tests need: Xvfb for the
# window test, the package tools and validators for the package test; --only installs just the packages
# named after it, for the web build and its tests)
set -euo pipefail
pkgs=(cmake g++ pkg-config libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
      libvorbis-dev nlohmann-json3-dev fonts-sil-andika)
for arg in "$@"; do
  case "$arg" in
    --test) pkgs+=(libgtest-dev libbenchmark-dev xvfb xauth clang libclang-rt-14-dev dpkg-dev appstream
                   desktop-file-utils file) ;;
    --only) pkgs=() ;;
    *) pkgs+=("$arg") ;;
  esac
done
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
