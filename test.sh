#!/usr/bin/env bash
# Builds everything and runs every test twice: a normal build, then one with AddressSanitizer and
# UndefinedBehaviorSanitizer. Window tests run under Xvfb when there is no display.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh --test
jobs=$(nproc)

run_ctest() {
  local dir=$1
  if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x720x24" ctest --test-dir "$dir" --output-on-failure -j"$jobs"
  else
    ctest --test-dir "$dir" --output-on-failure -j"$jobs"
  fi
}

echo "== build"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j"$jobs"
echo "== tests"
run_ctest build/test

echo "== package: the Debian package built, installed into a scratch root, started as its menu entry does, removed"
tests/package_test.sh build/test

echo "== build with address and undefined-behaviour sanitizers"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DLOAF_SANITIZE=ON -DLOAF_BENCH=OFF >/dev/null
cmake --build build/asan -j"$jobs"
echo "== tests with sanitizers"
# SDL's D-Bus connection lives until the process ends; that one library's memory is not ours to free.
# Mesa's software GL draws on worker threads of its own; LeakSanitizer's stop-the-world at exit has been
# seen to trip over them on a loaded machine, so under the sanitizers it draws on the calling thread.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
  UBSAN_OPTIONS=print_stacktrace=1 LP_NUM_THREADS=0 run_ctest build/asan

echo "== fuzzing: a short bounded run of each reader of outside input"
# The kept inputs are the seeds; a run's new inputs go to a scratch folder. A crash or hang fails the
# run and leaves its input in build/fuzz/found/ to be kept under tests/fuzz/corpus/ as a regression case.
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOAF_FUZZ=ON \
  -DLOAF_TESTS=OFF -DLOAF_BENCH=OFF >/dev/null
cmake --build build/fuzz -j"$jobs" --target fuzz_scene fuzz_settings fuzz_prefs fuzz_scenario
mkdir -p build/fuzz/found
for target in scene settings prefs scenario; do
  work=$(mktemp -d)
  cp tests/fuzz/corpus/"$target"/* "$work"/
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
    build/fuzz/fuzz_"$target" -max_total_time="${LOAF_FUZZ_SECONDS:-15}" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build/fuzz/found/"$target"- -print_final_stats=1 "$work" 2>build/fuzz/"$target".log ||
    { tail -40 build/fuzz/"$target".log; rm -rf "$work"; exit 1; }
  echo "fuzz_$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' build/fuzz/"$target".log | grep -o '[0-9]*$') inputs, no crash"
  rm -rf "$work"
done

# The browser build and its tests in headless Chromium: on CI, when LOAF_WEB=1, and whenever a web
# build is already there (LOAF_WEB=0 leaves them out). Its libraries are built once and kept.
if [[ ${LOAF_WEB:-} != 0 && ( ${LOAF_WEB:-} == 1 || ${CI:-} == true || -f build/web/site/index.html ) ]]; then
  echo "== web build"
  tools/web/build.sh
  echo "== web tests in headless Chromium"
  tests/web/run.sh
fi
