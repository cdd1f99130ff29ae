#!/usr/bin/env bash
# Builds the engine with clang under AddressSanitizer and UndefinedBehaviorSanitizer,
# with the fuzz targets (libFuzzer), and runs each target for SECONDS over its seed
# corpus. With --tests it first runs the engine's tests against that engine (CI does: one
# sanitizer build of the engine serves both). The tests' own code is not compiled again:
# their objects come from the optimised build in build/ (scripts/test makes it; the
# engine tests are built there first if they are missing or out of date).
# With --release the targets are built optimised with coverage only, as the program
# ships (in build-fuzz-rel): an undefined step that the sanitizers stop at runs on there
# as the optimiser made it, and only such a run shows what it does.
# With --desktop the whole tree is built with clang under the sanitizers (in
# build-fuzz-desktop: the desktop library, both programs) and only the desktop program's
# readers run: its shortcut, workspace and profile files and its clipboard forms.
# Every run is held to a memory budget: a target past it fails.
# Usage: scripts/fuzz.sh [--tests | --release | --desktop] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
with_tests=0
release=0
desktop=0
if [ "${1:-}" = "--tests" ]; then
  with_tests=1
  shift
elif [ "${1:-}" = "--release" ]; then
  release=1
  shift
elif [ "${1:-}" = "--desktop" ]; then
  desktop=1
  shift
fi
case "${1:-}" in
  -h | --help)
    sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
    exit 0 ;;
esac
secs=${1:-20}
# A mistyped option would otherwise be taken for the seconds and start a sanitizer
# build in the tree.
if ! [[ "$secs" =~ ^[0-9]+$ ]] || [ $# -gt 1 ]; then
  echo "usage: scripts/fuzz.sh [--tests | --release | --desktop] [SECONDS]" >&2
  exit 2
fi
scripts/deps.sh clang libclang-rt-14-dev
out=build-fuzz
if [ "$release" -eq 1 ]; then
  out=build-fuzz-rel
  CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_BUILD_FUZZ=ON \
    -DZV_FUZZ_SANITIZERS=OFF -DZV_BUILD_TESTS=OFF -DZV_BUILD_BENCH=OFF -DZV_ENGINE_ONLY=ON >/dev/null
  cmake --build "$out" -j "$(nproc)" --target zv_fuzz_targets
fi
if [ "$desktop" -eq 1 ]; then
  out=build-fuzz-desktop
  # The same flags as the engine's sanitizer build, so its objects come from the cache.
  CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" \
    -DZV_SANITIZE=ON -DZV_BUILD_FUZZ=ON -DZV_BUILD_TESTS=OFF -DZV_BUILD_BENCH=OFF -DZV_ENGINE_ONLY=OFF >/dev/null
  cmake --build "$out" -j "$(nproc)" --target zelvane zelvane-desktop zv_fuzz_desktop_targets
fi
if [ "$with_tests" -eq 1 ]; then
  # The same folder and type scripts/test uses, so after it this builds nothing.
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_BUILD_TESTS=ON >/dev/null
  cmake --build build -j "$(nproc)" --target zv_engine_tests
fi
# At -O1: the sanitizers find the same faults, and the build and the tests take about
# half the time they take at -O2. Line tables are all their reports need.
[ "$release" -eq 1 ] || [ "$desktop" -eq 1 ] || CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" \
  -DZV_SANITIZE=ON -DZV_BUILD_FUZZ=ON -DZV_BUILD_TESTS=ON -DZV_BUILD_BENCH=OFF -DZV_ENGINE_ONLY=ON \
  "-DZV_TEST_OBJECTS_FROM=$PWD/build" >/dev/null
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if [ "$with_tests" -eq 1 ]; then
  cmake --build build-fuzz -j "$(nproc)"
  # The longest oracle comparisons and the 10,000-layer limit run in the optimised build
  # only: under the sanitizers they take minutes each and walk the code paths the
  # shorter tests already walk.
  slow='^(PaperLayers\.CanLayerAddAtTenThousandEntries|py_image_files_test|py_paint_test|py_compose_oracle_test)$'
  (cd build-fuzz && ctest --no-tests=error --output-on-failure -j "$(nproc)" -E "$slow")
elif [ "$release" -eq 0 ] && [ "$desktop" -eq 0 ]; then
  cmake --build build-fuzz -j "$(nproc)" --target zv_fuzz_targets
fi
shopt -s nullglob
# The targets run side by side, one per core, so adding a reader does not add its
# seconds to the whole run.
jobs=$(nproc)
logs=$out/logs
rm -rf "$logs"
mkdir -p "$out/artifacts" "$logs"
run_one() {
  local target=$1 name seeds work rc=0
  name=$(basename "$target")
  seeds="fuzz/seeds/${name#fuzz_}"
  work=$(mktemp -d)
  # The budget: 2 GB resident, and no single allocation of 1 GB or more (a reader that
  # believes what a tiny file declares asks for that much at once).
  local args=(-max_total_time="$secs" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=30
              -artifact_prefix="$out/artifacts/" "$work")
  [ -d "$seeds" ] && args+=("$seeds")
  "$target" "${args[@]}" >"$logs/$name.log" 2>&1 || rc=$?
  rm -rf "$work"
  echo "$rc" >"$logs/$name.rc"
}
ran=0
desktop_readers='^fuzz_(shortcuts|workspace|settings|clipforms)$'
for target in "$out"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  # The desktop build runs the desktop's readers; the engine's run in the other passes.
  if [ "$desktop" -eq 1 ] && ! [[ $(basename "$target") =~ $desktop_readers ]]; then continue; fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 0.2; done
  run_one "$target" &
  ran=$((ran + 1))
done
wait
failed=0
for rcfile in "$logs"/*.rc; do
  name=$(basename "$rcfile" .rc)
  rc=$(cat "$rcfile")
  echo "-- $name ($secs s): exit $rc"
  if [ "$rc" -eq 0 ]; then
    tail -n 3 "$logs/$name.log"
  else
    failed=$((failed + 1))
    # The report with its stack, and the input that caused it, so a failure seen only
    # on another machine can be replayed here.
    sed -n '/==ERROR\|deadly signal\|runtime error/,$p' "$logs/$name.log" | head -n 80
    for a in $(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$logs/$name.log"); do
      [ -f "$a" ] && { echo "input $a:"; od -An -tx1 -v "$a" | head -n 64; }
    done
  fi
done
echo "fuzz targets run: $ran, failed: $failed"
[ "$failed" -eq 0 ] && [ "$(ls "$logs"/*.rc | wc -l)" -eq "$ran" ]
