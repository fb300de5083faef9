#!/usr/bin/env bash
# Times the game beside the programs a developer would otherwise have written or used (bench/peers/),
# every side of a comparison run back to back, round after round, and prints each side's minimum and
# median and the ratios of the medians. Installs Debian's godot3, love and libtweeny-dev (and
# valgrind, Xvfb) when missing. Without a display it starts its own Xvfb.
#
#   bench/compare.sh [startup|idle|tween|frame ...]    (default: all four)
#   ROUNDS=8 IDLE_ROUNDS=3 bench/compare.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${ROUNDS:-8}
idle_rounds=${IDLE_ROUNDS:-3}
parts=("$@")
[[ ${#parts[@]} -eq 0 ]] && parts=(startup idle tween frame)

# ---- what it needs
need=()
command -v godot3 >/dev/null || need+=(godot3)
command -v love >/dev/null || need+=(love)
[[ -f /usr/include/tweeny/tweeny.h ]] || need+=(libtweeny-dev)
command -v valgrind >/dev/null || need+=(valgrind)
command -v Xvfb >/dev/null || need+=(xvfb)
[[ -x /usr/bin/time ]] || need+=(time)
if [[ ${#need[@]} -gt 0 ]]; then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}" >/dev/null
fi
tools/deps.sh --test >/dev/null

build=$root/build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOAF_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target loaf loaf_bench loaf_peer_sdl \
  loaf_peer_tween_hand loaf_peer_tween_engine loaf_peer_tweeny >/dev/null

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if [[ -z ${DISPLAY:-} ]]; then
  for n in $(seq 90 120); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    sleep 1
    break
  done
fi

# min and median of the numbers on stdin
stats() { sort -g | awk '{v[NR] = $1} END {m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f %.3f\n", v[1], m}'; }
median() { stats | awk '{print $2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
row() { printf "  %-34s min %9s  median %9s %s\n" "$1" "$2" "$3" "${4:-}"; }

game=("$build/loaf" --prefs "$work/prefs.json")
sdl=("$build/loaf_peer_sdl")
lovep=(love "$root/bench/peers/love")
godotp=(godot3 --path "$root/bench/peers/godot" --)

# ---- spawn to first presented frame, title scene, 1280x720
first_present() {  # prints milliseconds from spawn to the program's first-present line
  local t0 out
  t0=$(date +%s.%N)
  out=$(timeout 60 "$@" --exit-after-frames 1 --mark-first-present 2>/dev/null | awk '/^first-present/ {print $2; exit}')
  [[ -n $out ]] && awk -v a="$out" -v b="$t0" 'BEGIN {printf "%.1f\n", (a - b) * 1000}'
}
if [[ " ${parts[*]} " == *" startup "* ]]; then
  echo "== spawn to first presented frame (ms), $rounds rounds"
  : >"$work/s.game"; : >"$work/s.sdl"; : >"$work/s.love"; : >"$work/s.godot"
  for _ in $(seq "$rounds"); do
    first_present "${game[@]}" >>"$work/s.game"
    first_present "${sdl[@]}" >>"$work/s.sdl"
    first_present "${lovep[@]}" >>"$work/s.love"
    first_present "${godotp[@]}" >>"$work/s.godot"
  done
  for side in game sdl love godot; do read -r mn md < <(stats <"$work/s.$side"); row "$side" "$mn" "$md"; done
  g=$(median <"$work/s.game")
  echo "  game / bare SDL2 $(ratio "$g" "$(median <"$work/s.sdl")")  game / LÖVE $(ratio "$g" "$(median <"$work/s.love")")  game / Godot $(ratio "$g" "$(median <"$work/s.godot")")"
fi

# ---- CPU while idling: the CPU time of 600 more frames (10 s at 60 fps) over their wall time
cpu_of() {  # frames command... -> "wall cpu" of a whole run
  local frames=$1
  shift
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" --exit-after-frames "$frames" >/dev/null 2>&1 || true
  awk '{printf "%s %s\n", $1, $2 + $3}' "$work/time"
}
idle_percent() {
  local short long
  short=$(cpu_of 60 "$@")
  long=$(cpu_of 660 "$@")
  awk -v s="$short" -v l="$long" 'BEGIN {split(s, a, " "); split(l, b, " "); printf "%.1f\n", (b[2] - a[2]) / (b[1] - a[1]) * 100}'
}
if [[ " ${parts[*]} " == *" idle "* ]]; then
  echo "== CPU while the title idles, windowed, vsync (% of a core), $idle_rounds rounds"
  : >"$work/i.game"; : >"$work/i.sdl"; : >"$work/i.clear"
  for _ in $(seq "$idle_rounds"); do
    idle_percent "${game[@]}" >>"$work/i.game"
    idle_percent "${sdl[@]}" >>"$work/i.sdl"
    idle_percent "${sdl[@]}" --clear >>"$work/i.clear"
  done
  row "game" $(stats <"$work/i.game")
  row "bare SDL2, same content" $(stats <"$work/i.sdl")
  row "bare SDL2, clear only" $(stats <"$work/i.clear")
  echo "  game / bare SDL2 with the content $(ratio "$(median <"$work/i.game")" "$(median <"$work/i.sdl")")"
fi

# ---- instructions per tween step (callgrind, 10,000 tweens): the counted pass of 180 frames less 60
per_step() {  # function command -> instructions per tween step
  local fn=$1
  shift
  local -a c
  for f in 60 180; do
    c[$f]=$(valgrind --tool=callgrind --callgrind-out-file="$work/cg.%p" --toggle-collect="$fn" "$@" "$f" 2>&1 |
      awk '/Collected :/ {print $NF}')
  done
  awk -v a="${c[60]}" -v b="${c[180]}" 'BEGIN {printf "%.1f\n", (b - a) / (10000 * 120)}'
}
if [[ " ${parts[*]} " == *" tween "* ]]; then
  echo "== instructions per tween step (callgrind, 10,000 tweens; exact, one round)"
  hand=$(per_step '*stepAll*' "$build/loaf_peer_tween_hand")
  tweeny=$(per_step '*stepAll*' "$build/loaf_peer_tweeny")
  engine=$(per_step 'loaf::TweenSystem::update*' "$build/loaf_peer_tween_engine")
  row "hand-written loop" "$hand" "$hand"
  row "tweeny" "$tweeny" "$tweeny"
  row "the game's engine" "$engine" "$engine"
  echo "  engine / hand-written $(ratio "$engine" "$hand")  tweeny / hand-written $(ratio "$tweeny" "$hand")"
fi

# ---- a headless software frame of the title at 1280x720 (the benchmark's repetitions)
if [[ " ${parts[*]} " == *" frame "* ]]; then
  echo "== headless software frame of the title at 1280x720 (ms), $rounds repetitions"
  "$build/loaf_bench" --benchmark_filter='^BM_TitleFrameDraw$' --benchmark_repetitions="$rounds" \
    --benchmark_format=csv 2>/dev/null | awk -F, '$1 == "\"BM_TitleFrameDraw\"" {print $3}' >"$work/f.game"
  row "game" $(stats <"$work/f.game")
fi
