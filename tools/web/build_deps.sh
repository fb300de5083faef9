#!/usr/bin/env bash
# Builds the libraries the web build links (SDL2, SDL2_image, SDL2_mixer, SDL2_ttf and FreeType) for
# emscripten, statically, from Debian's source packages, and installs them into PREFIX. Only the codecs
# the game's assets need are built in: SVG through SDL2_image's nanosvg (and PNG, which its screenshots
# write), WAV and Ogg Vorbis (the tune, through stb_vorbis) in SDL2_mixer, TrueType in FreeType. A stamp in PREFIX records what was built, so a later
# call with the same script, sources and compiler returns at once.
# Usage: tools/web/build_deps.sh PREFIX [WORK]   (WORK holds the sources and build trees; default PREFIX.work)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1
work=${2:-$prefix.work}
mkdir -p "$prefix" "$work"
prefix=$(cd "$prefix" && pwd)
work=$(cd "$work" && pwd)
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=$(nproc)

# One build at a time into one prefix (clones of the repository share it).
exec 9>"$prefix.lock"
flock 9

packages=(libsdl2 libsdl2-image libsdl2-mixer libsdl2-ttf freetype)
versions=$(apt-cache policy libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libfreetype-dev 2>/dev/null |
  grep -E 'Candidate' | tr -d ' ' || true)
key=$(printf '%s\n%s\n%s\n' "$(cat "$here/build_deps.sh" "$here/fetch_sources.sh")" "$(emcc --version | head -1)" \
  "$versions" | sha256sum | cut -c1-16)
if [[ -f $prefix/.built && $(cat "$prefix/.built") == "$key" ]]; then
  echo "web libraries: up to date in $prefix"
  exit 0
fi
rm -rf "$prefix"/{include,lib,share,.built}

echo "web libraries: fetching Debian's sources"
"$here/fetch_sources.sh" "$work/src" "${packages[@]}"
src() { compgen -G "$work/src/$1-[0-9]*/" | head -1; }

flags="-Os"
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
        -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS_RELEASE="$flags"
        -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)
build() {
  local name=$1 dir=$2
  shift 2
  echo "web libraries: $name"
  rm -rf "$work/build/$name"
  emcmake cmake -S "$dir" -B "$work/build/$name" "${common[@]}" "$@" >"$work/$name.log" 2>&1 &&
    cmake --build "$work/build/$name" -j"$jobs" >>"$work/$name.log" 2>&1 &&
    cmake --install "$work/build/$name" >>"$work/$name.log" 2>&1 || {
    tail -40 "$work/$name.log" >&2
    echo "web libraries: $name failed; the whole log is $work/$name.log" >&2
    exit 1
  }
}

build freetype "$(src freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build sdl2 "$(src libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF
build sdl2_image "$(src libsdl2-image)" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SAVE=ON -DSDL2IMAGE_BMP=ON \
  -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
  -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF
build sdl2_mixer "$(src libsdl2-mixer)" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB
build sdl2_ttf "$(src libsdl2-ttf)" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a"

echo "$key" >"$prefix/.built"
rm -rf "$work/build"
echo "web libraries: built into $prefix"
