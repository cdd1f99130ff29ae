#!/usr/bin/env bash
# The desktop program at rest: the CPU time (user and system, all its threads) it takes
# over 10 s with a new paper open and nothing happening, as a share of one processor.
# The goal is under 1 %. Run from the source folder after a build, under a display:
#     xvfb-run -a -s '-screen 0 1280x800x24' bench/idle_cpu.sh [build] [seconds]
# or with DISPLAY set to a running X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-10}
[ -n "${DISPLAY:-}" ] || { echo "run under a display (xvfb-run)" >&2; exit 2; }
tmp=$(mktemp -d)
mkdir -m 700 "$tmp/run"
XDG_CONFIG_HOME=$tmp/cfg XDG_RUNTIME_DIR=$tmp/run "$build/src/zelvane" &
launcher=$!
cleanup() {
  kill "$launcher" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
# The launcher starts the desktop program in its own place, so its process id stays.
pid=$launcher
for _ in $(seq 400); do
  xwininfo -name Zelvane 2>/dev/null | grep -q IsViewable && break
  kill -0 "$pid" 2>/dev/null || { echo "the program ended before its window showed" >&2; exit 1; }
  sleep 0.05
done
xwininfo -name Zelvane 2>/dev/null | grep -q IsViewable || { echo "the main window never showed" >&2; exit 1; }
sleep 5  # start-up's last work (the first activation, the tool window) settles
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks "$pid"); s0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks "$pid"); s1=$(date +%s.%N)
awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s0="$s0" -v s1="$s1" 'BEGIN {
  cpu = (b - a) / hz; wall = s1 - s0;
  printf "idle CPU: %.3f s over %.1f s = %.2f %% of one processor\n", cpu, wall, 100 * cpu / wall }'
