#!/usr/bin/env bash
# The Debian package, tried the way a user gets it: built with CPack from a built tree, installed, the
# game started the way its menu entry starts it (by bare name, from another folder, no LOAF_ASSETS), and
# removed again with nothing left behind.
#   tests/package_test.sh BUILD_DIR            installs into a scratch root (dpkg --root; dpkg -x unless root)
#   tests/package_test.sh BUILD_DIR --system   installs onto this machine (for CI), then removes it
set -euo pipefail
build=$(realpath "${1:?usage: tests/package_test.sh BUILD_DIR [--system]}")
mode=${2:-scratch}
repo=$(cd "$(dirname "$0")/.." && pwd)
app=org.fieldtoloaf.game
fail() {
  echo "package test: $*" >&2
  exit 1
}

cmake --build "$build" -j"$(nproc)" --target loaf loaf_icons >/dev/null
rm -rf "$build/packages"
cpack --config "$build/CPackConfig.cmake" >"$build/cpack.log" 2>&1 || { cat "$build/cpack.log"; fail "cpack failed"; }
deb=$(echo "$build"/packages/field-to-loaf_*.deb)
[[ -f $deb ]] || fail "cpack made no package in $build/packages"
# The package's own files (not its folders), as absolute paths.
mapfile -t files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}')
# SDL_mixer is loaded by the game when the sound starts, not linked: the package must still need it.
[[ $(dpkg-deb -f "$deb" Depends) == *libsdl2-mixer-2.0-0* ]] ||
  fail "the package does not depend on SDL_mixer, which the game loads for its sound"


scratch=$(mktemp -d)
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
installed=""
cleanup() {
  if [[ $mode == --system && -n $installed ]]; then $sudo dpkg -r field-to-loaf >/dev/null 2>&1 || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

if [[ $mode == --system ]]; then
  root=""
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$scratch/apt.log" 2>&1 ||
    { cat "$scratch/apt.log"; fail "apt-get install failed"; }
  installed=yes
elif [[ $(id -u) -eq 0 ]]; then
  root=$scratch/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  # The scratch root holds no libraries: the machine's own serve the game, so its dependencies are
  # taken as met.
  dpkg --root="$root" --force-depends -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i failed"; }
else
  root=$scratch/root
  dpkg-deb -x "$deb" "$root"
fi
data=$root/usr/share/field-to-loaf

# The menu entry, its icon and the AppStream entry.
desktop=$root/usr/share/applications/$app.desktop
[[ -f $desktop ]] || fail "no menu entry at $desktop"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop" || fail "bad menu entry"; fi
read -ra command <<<"$(sed -n 's/^Exec=//p' "$desktop")"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 32x32 48x48 64x64 128x128 256x256 512x512; do
  [[ $(file -b "$root/usr/share/icons/hicolor/$size/apps/$icon.png") == "PNG image data, ${size/x/ x }, 8-bit/color RGBA"* ]] ||
    fail "no $size PNG icon named $icon"
done
[[ -f $root/usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "no scalable icon named $icon"
metainfo=$root/usr/share/metainfo/$app.metainfo.xml
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 ||
    { cat "$scratch/appstream.log"; fail "the AppStream entry does not validate"; }
fi
for shot in $(grep -o '<image[^>]*>[^<]*' "$metainfo" | sed 's/.*>//'); do
  [[ -f $repo/docs/screens/${shot##*/} ]] || fail "the AppStream screenshot $shot is not in docs/screens/"
done
[[ -f $data/fonts/Andika-Bold.ttf || ! -f $build/fonts/Andika-Bold.ttf ]] || fail "the font is not installed"

# The installed game, started as the menu starts it.
play() {
  (cd / && env -u LOAF_ASSETS HOME="$scratch" SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy \
    PATH="$root/usr/bin:$PATH" timeout 60 "${command[@]}" "$@")
}
play --headless --until-time 1 >/dev/null || fail "the installed game did not play its first second"
play --headless --ads none --autoplay >"$scratch/autoplay.log" 2>&1 ||
  fail "the installed game did not play through: $(cat "$scratch/autoplay.log")"
# The scene check says of the installed scenes what it says of the source tree's.
built=0 status=0
env -u LOAF_ASSETS "$build/loaf" --check-scenes >"$scratch/built.log" 2>&1 || built=$?
play --check-scenes >"$scratch/installed.log" 2>&1 || status=$?
diff -u "$scratch/built.log" "$scratch/installed.log" && [[ $status -eq $built ]] ||
  fail "the installed game's scenes check differently (exit $status, the build's $built)"
printf 'wait 1\nscreenshot %s\n' "$scratch/title.png" | play --headless --ads none --script - >/dev/null ||
  fail "the installed game drew no title screen"
[[ $(file -b "$scratch/title.png") == "PNG image data, 1280 x 720"* ]] || fail "the title screenshot is not 1280 x 720"
# It plays from its installed data, not from the tree it was built in: take one scene away and the
# check names the installed file.
$sudo mv "$data/assets/scenes/scene_0.json" "$scratch/scene_0.json"
status=0
play --check-scenes >"$scratch/check.log" 2>&1 || status=$?
$sudo mv "$scratch/scene_0.json" "$data/assets/scenes/scene_0.json"
[[ $status -eq 2 ]] && grep -q "$data/assets/scenes/scene_0.json" "$scratch/check.log" ||
  fail "the installed game did not read its installed scenes: $(cat "$scratch/check.log")"

# Removal leaves none of the package's files, and in a scratch root nothing at all.
if [[ $mode == --system ]]; then
  $sudo dpkg -r field-to-loaf >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -r failed"; }
  installed=""
elif [[ $(id -u) -eq 0 ]]; then
  dpkg --root="$root" -r field-to-loaf >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -r failed"; }
  left=$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/lib" -not -path "$root/var/lib/dpkg*")
  [[ -z $left ]] || fail "removal left behind: $left"
else
  rm -rf "$root"
fi
for f in "${files[@]}"; do
  [[ ! -e $root$f ]] || fail "removal left $root$f"
done
echo "package test: $(basename "$deb") installed, played its first second and a whole play-through, checked its scenes, drew the title, removed"
