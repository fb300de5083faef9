#!/usr/bin/env bash
# Times the game beside the programs a developer would otherwise have written or used (bench/peers/),
# every side of a comparison run back to back, round after round, and prints each side's minimum and
# median and the ratios of the medians. Installs Debian's godot3, love and libtweeny-dev (and
# valgrind, Xvfb) when missing. Without a display it starts its own Xvfb at 1280x720.
#
# Every side of a row runs with the same settings, and the row says which: the game without ads
# beside peers that draw no banner, or the game with the house banner beside a bare loop that draws one.
#
#   bench/compare.sh [startup|idle|tween|frame|transitions|memory ...]    (default: all six)
#   ROUNDS=8 IDLE_ROUNDS=3 TRANSITION_ROUNDS=1 MEMORY_ROUNDS=5 CORES="1 2 all" bench/compare.sh
# (CORES: the start-up and transitions rows run on each of these, the first N cores or all of them)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${ROUNDS:-8}
idle_rounds=${IDLE_ROUNDS:-3}
parts=("$@")
transition_rounds=${TRANSITION_ROUNDS:-1}
memory_rounds=${MEMORY_ROUNDS:-5}
read -r -a core_counts <<<"${CORES:-1 2 all}"
[[ ${#parts[@]} -eq 0 ]] && parts=(startup idle tween frame transitions memory)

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
cmake --build "$build" -j"${JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}" --target loaf loaf_bench loaf_peer_sdl \
  loaf_peer_tween_hand loaf_peer_tween_engine loaf_peer_tweeny loaf_window_soak >/dev/null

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

game=("$build/loaf" --prefs "$work/prefs.json" --ads none)
game_banner=("$build/loaf" --prefs "$work/prefs.json" --ads house)
sdl=("$build/loaf_peer_sdl")
sdl_banner=("$build/loaf_peer_sdl" --banner)
lovep=(love "$root/bench/peers/love")
godotp=(godot3 --path "$root/bench/peers/godot" --)

# ---- spawn to first presented frame, title scene, 1280x720
first_present() {  # prints milliseconds from spawn to the program's first-present line
  local t0 out
  t0=$(date +%s.%N)
  out=$(timeout 60 "$@" --exit-after-frames 1 --mark-first-present 2>/dev/null | awk '/^first-present/ {print $2; exit}')
  [[ -n $out ]] && awk -v a="$out" -v b="$t0" 'BEGIN {printf "%.1f\n", (a - b) * 1000}'
}
# The cores a row runs on ("all" or the first N the script may use).
cpus_of() {
  local allowed
  allowed=$(taskset -pc $$ | awk -F': ' '{print $2}')
  if [[ $1 == all ]]; then
    echo "$allowed"
  else
    echo "$allowed" | tr ',' '\n' | awk -F- '{if (NF == 2) for (c = $1; c <= $2; ++c) print c; else print $1}' |
      head -n "$1" | paste -sd,
  fi
}
# The game keeps its first frame's rasters in the cache folder from one start-up to the next; every side
# keeps Mesa's shader cache there too. Both start empty in the script's own folder.
export XDG_CACHE_HOME="$work/cache"
if [[ " ${parts[*]} " == *" startup "* ]]; then
  for cores in "${core_counts[@]}"; do
    cpus=$(cpus_of "$cores")
    echo "== spawn to first presented frame (ms), cores $cpus, $rounds rounds; no banner on any side (the game with --ads none)"
    : >"$work/s.game"; : >"$work/s.cold"; : >"$work/s.sdl"; : >"$work/s.love"; : >"$work/s.godot"
    # One start of each first, unmeasured: Mesa's shader cache is filled for every side alike.
    for side in game sdl lovep godotp; do
      declare -n cmd=$side
      first_present taskset -c "$cpus" "${cmd[@]}" >/dev/null
    done
    for _ in $(seq "$rounds"); do
      first_present taskset -c "$cpus" "${game[@]}" >>"$work/s.game"
      rm -rf "$XDG_CACHE_HOME/field-to-loaf"
      first_present taskset -c "$cpus" "${game[@]}" >>"$work/s.cold"
      first_present taskset -c "$cpus" "${sdl[@]}" >>"$work/s.sdl"
      first_present taskset -c "$cpus" "${lovep[@]}" >>"$work/s.love"
      first_present taskset -c "$cpus" "${godotp[@]}" >>"$work/s.godot"
    done
    read -r mn md < <(stats <"$work/s.game"); row "game" "$mn" "$md" "(its first frame's rasters kept from the run before)"
    read -r mn md < <(stats <"$work/s.cold"); row "game, nothing kept" "$mn" "$md" "(the first start-up after installing)"
    for side in sdl love godot; do read -r mn md < <(stats <"$work/s.$side"); row "$side" "$mn" "$md"; done
    g=$(median <"$work/s.game")
    echo "  game / bare SDL2 $(ratio "$g" "$(median <"$work/s.sdl")") (nothing kept: $(ratio "$(median <"$work/s.cold")" "$(median <"$work/s.sdl")"))  game / LÖVE $(ratio "$g" "$(median <"$work/s.love")")  game / Godot $(ratio "$g" "$(median <"$work/s.godot")")"
  done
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
  for setting in none banner; do
    if [[ $setting == none ]]; then
      echo "== CPU while the title idles, windowed, vsync (% of a core), $idle_rounds rounds; no banner: the game with --ads none"
      g=("${game[@]}")
      s=("${sdl[@]}")
    else
      echo "== the same with the banner on both sides: the game with --ads house, the bare loop with --banner"
      g=("${game_banner[@]}")
      s=("${sdl_banner[@]}")
    fi
    : >"$work/i.game"; : >"$work/i.sdl"; : >"$work/i.clear"
    for _ in $(seq "$idle_rounds"); do
      idle_percent "${g[@]}" >>"$work/i.game"
      idle_percent "${s[@]}" >>"$work/i.sdl"
      idle_percent "${sdl[@]}" --clear >>"$work/i.clear"
    done
    row "game" $(stats <"$work/i.game")
    row "bare SDL2, same content" $(stats <"$work/i.sdl")
    row "bare SDL2, clear only" $(stats <"$work/i.clear")
    echo "  game / bare SDL2 with the content $(ratio "$(median <"$work/i.game")" "$(median <"$work/i.sdl")")"
  done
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

# ---- a window play-through with house ads at 1280x720, one game step a frame, on 1, 2 and all cores:
# the worst frame and the 99th percentile of the two seconds from each scene change and each full-screen ad
if [[ " ${parts[*]} " == *" transitions "* ]]; then
  for cores in "${core_counts[@]}"; do
    cpus=$(cpus_of "$cores")
    # One play-through first, unmeasured, on the same cores: software GL compiles a shader the first time
    # it meets each way of drawing, once per machine (Mesa keeps them in the cache folder), as a player's
    # first play-through would. What it keeps on many cores does not serve a run on one or two: warmed on
    # all cores, the one- and two-core runs still compiled at the change into the loading scene and 24
    # frames into scene 5 (35 to 65 ms frames), and not at all once warmed on their own cores.
    echo "== (one play-through first on cores $cpus, unmeasured, to fill Mesa's shader cache as a player's first one does)"
    SDL_AUDIODRIVER=dummy taskset -c "$cpus" "$build/loaf_window_soak" --transitions --width 1280 --height 720 \
      --play-throughs 1 >/dev/null 2>&1 || true
    echo "== scene changes and full-screen ads in a window play-through, house ads, 1280x720, cores $cpus, $transition_rounds round(s)"
    for round in $(seq "$transition_rounds"); do
      SDL_AUDIODRIVER=dummy taskset -c "$cpus" "$build/loaf_window_soak" --transitions --width 1280 --height 720 \
        --play-throughs 1 2>/dev/null | grep -v '^  scene' >"$work/t.$round"
    done
    # Per change: the worst of the rounds' worst frames, the median of their 99th percentiles.
    awk 'FNR == 1 {next} /^all / {all[FILENAME] = $0; next} /^peak/ {peak[FILENAME] = $0; next}
         {n = NF; name = $1; for (i = 2; i <= n - 4; ++i) name = name " " $i
          if (!(name in worst)) order[++k] = name
          if ($(n - 2) > worst[name]) worst[name] = $(n - 2); p99[name] = p99[name] " " $(n - 1)
          over[name] += $n}
         END {printf "  %-28s %9s %11s %8s\n", "change", "worst ms", "p99 ms", ">33 ms"
              for (i = 1; i <= k; ++i) {m = split(p99[order[i]], v, " ")
                for (a = 2; a <= m; ++a) for (b = a; b > 1 && v[b - 1] + 0 > v[b] + 0; --b) {t = v[b]; v[b] = v[b - 1]; v[b - 1] = t}
                printf "  %-28s %9.1f %11.1f %8d\n", order[i], worst[order[i]], v[int((m + 1) / 2)], over[order[i]]}
              for (f in all) print "  " all[f]; for (f in peak) print "  " peak[f]}' "$work"/t.*
  done
fi

# ---- peak memory: the bare loop idling (600 frames, one full-window texture and 25 sprites) against a
# window play-through with house ads at 1280x720, the peak resident set of each (/usr/bin/time's %M)
if [[ " ${parts[*]} " == *" memory "* ]]; then
  echo "== peak resident memory (MiB): the bare loop idling, a window play-through with house ads, 1280x720, $memory_rounds rounds"
  for round in $(seq "$memory_rounds"); do
    SDL_AUDIODRIVER=dummy /usr/bin/time -f %M -o "$work/m.time" "${sdl[@]}" --exit-after-frames 600 >/dev/null 2>&1 || true
    awk '{printf "%.1f\n", $1 / 1024}' "$work/m.time" >>"$work/m.sdl"
    SDL_AUDIODRIVER=dummy /usr/bin/time -f %M -o "$work/m.time" "$build/loaf_window_soak" --transitions \
      --width 1280 --height 720 --play-throughs 1 >/dev/null 2>&1 || true
    awk '{printf "%.1f\n", $1 / 1024}' "$work/m.time" >>"$work/m.game"
  done
  row "bare SDL2 loop idling" $(stats <"$work/m.sdl")
  row "game, window play-through" $(stats <"$work/m.game")
  awk -v a="$(median <"$work/m.game")" -v b="$(median <"$work/m.sdl")" \
    'BEGIN {printf "  game over the bare loop: %.1f MiB (median against median)\n", a - b}'
fi
