#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for
# SECONDS over its seed corpus. Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-20}
scripts/deps.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_BUILD_FUZZ=ON \
  -DZV_BUILD_TESTS=OFF -DZV_BUILD_BENCH=OFF -DZV_ENGINE_ONLY=ON
shopt -s nullglob
# The targets run side by side, one per core, so adding a reader does not add its
# seconds to the whole run.
jobs=$(nproc)
logs=build-fuzz/logs
rm -rf "$logs"
mkdir -p build-fuzz/artifacts "$logs"
run_one() {
  local target=$1 name seeds work rc=0
  name=$(basename "$target")
  seeds="fuzz/seeds/${name#fuzz_}"
  work=$(mktemp -d)
  local args=(-max_total_time="$secs" -rss_limit_mb=2048 -timeout=30 -artifact_prefix=build-fuzz/artifacts/ "$work")
  [ -d "$seeds" ] && args+=("$seeds")
  "$target" "${args[@]}" >"$logs/$name.log" 2>&1 || rc=$?
  rm -rf "$work"
  echo "$rc" >"$logs/$name.rc"
}
ran=0
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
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
