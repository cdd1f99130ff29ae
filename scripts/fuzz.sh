#!/usr/bin/env bash
# Builds the whole tree with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz (the engine, the desktop library, both programs and the fuzz targets,
# libFuzzer), and runs each target for SECONDS over its seed corpus; the inputs a run
# finds are kept in build-fuzz/corpus/NAME for the release pass.
# With --tests it first runs the tests against that build, the engine's and the
# desktop's (CI does: one sanitizer build serves the tests, the fuzz targets and both
# programs). The tests' own code is not compiled again: their objects come from the
# optimised build in build/ (scripts/test makes it; it is brought up to date first).
# With --release nothing is compiled with clang: the fuzz targets of the optimised build
# in build/ (the engine as it ships, each target with a plain driver, no sanitizers) read
# their seeds and the inputs the last sanitizer run kept, then random changes of them
# for SECONDS. An undefined step that the sanitizers stop at runs on there as the
# optimiser made it, and only such a run shows what it does.
# Every run is held to a memory budget: a target past it fails.
# Usage: scripts/fuzz.sh [--tests | --release] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
with_tests=0
release=0
if [ "${1:-}" = "--tests" ]; then
  with_tests=1
  shift
elif [ "${1:-}" = "--release" ]; then
  release=1
  shift
fi
case "${1:-}" in
  -h | --help)
    sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'
    exit 0 ;;
esac
secs=${1:-20}
# A mistyped option would otherwise be taken for the seconds and start a sanitizer
# build in the tree.
if ! [[ "$secs" =~ ^[0-9]+$ ]] || [ $# -gt 1 ]; then
  echo "usage: scripts/fuzz.sh [--tests | --release] [SECONDS]" >&2
  exit 2
fi
# The optimised build: the release pass runs its targets, the sanitizer build links its
# tests' objects. The same folder and type scripts/test uses, so after it this builds
# nothing.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_BUILD_TESTS=ON >/dev/null
if [ "$release" -eq 1 ]; then
  out=build
  cmake --build build -j "$(nproc)" --target zv_fuzz_targets
else
  out=build-fuzz
  [ "$with_tests" -eq 0 ] || cmake --build build -j "$(nproc)"
  scripts/deps.sh clang libclang-rt-14-dev
  # At -O1: the sanitizers find the same faults, and the build and the tests take about
  # half the time they take at -O2. Line tables are all their reports need.
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" \
    -DZV_SANITIZE=ON -DZV_BUILD_FUZZ=ON -DZV_BUILD_TESTS=ON -DZV_BUILD_BENCH=OFF -DZV_ENGINE_ONLY=OFF \
    "-DZV_TEST_OBJECTS_FROM=$PWD/build" >/dev/null
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  if [ "$with_tests" -eq 1 ]; then
    cmake --build build-fuzz -j "$(nproc)"
    # Left to the optimised build: the longest oracle comparisons and the 10,000-layer
    # limit take minutes each under the sanitizers and walk the code paths the shorter
    # tests already walk. Everything else runs here, the desktop's tests and both
    # programs (through the script tests) included.
    slow='^(PaperLayers\.CanLayerAddAtTenThousandEntries|py_image_files_test|py_paint_test|py_compose_oracle_test)$'
    (cd build-fuzz && ctest --no-tests=error --output-on-failure -j "$(nproc)" -E "$slow")
  else
    cmake --build build-fuzz -j "$(nproc)" --target zv_fuzz_targets
  fi
fi
shopt -s nullglob
# The targets run side by side, one per core, so adding a reader does not add its
# seconds to the whole run.
jobs=$(nproc)
logs=$out/fuzz/logs
rm -rf "$logs"
mkdir -p "$out/fuzz/artifacts" "$logs"
[ "$release" -eq 1 ] || rm -rf build-fuzz/corpus
run_one() {
  local target=$1 name short rc=0
  name=$(basename "$target")
  short=${name#fuzz_}
  local seeds="fuzz/seeds/$short" kept="build-fuzz/corpus/$short"
  local args=()
  if [ "$release" -eq 1 ]; then
    # The budget is the driver's own (as below); what it reads: the seeds, what the
    # sanitizer run kept, then changes of them for the given time.
    args=(--mutate="$secs" --artifacts="$out/fuzz/artifacts")
    [ -d "$seeds" ] && args+=("$seeds")
    [ -d "$kept" ] && args+=("$kept")
  else
    mkdir -p "$kept"
    # The budget: 2 GB resident, and no single allocation of 1 GB or more (a reader that
    # believes what a tiny file declares asks for that much at once).
    args=(-max_total_time="$secs" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=30
          -artifact_prefix="$out/fuzz/artifacts/" "$kept")
    [ -d "$seeds" ] && args+=("$seeds")
  fi
  "$target" "${args[@]}" >"$logs/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$logs/$name.rc"
}
ran=0
for target in "$out"/fuzz/fuzz_*; do
  [ -x "$target" ] && [ -f "$target" ] || continue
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
[ "$ran" -gt 0 ] && [ "$failed" -eq 0 ] && [ "$(ls "$logs"/*.rc | wc -l)" -eq "$ran" ]
