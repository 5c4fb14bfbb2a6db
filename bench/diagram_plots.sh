#!/usr/bin/env bash
# Runs the diagram benchmark (on demand): an optimised build in
# build-bench (made when missing), the redraw under a private Xvfb.
# Usage: bench/diagram_plots.sh [BUILD_DIR] [REDRAWS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-bench}"
cd "$root"
if [ ! -x "$build/bench_diagram_plots" ] || [ ! -x "$build/dravik" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEM_BENCH=ON -DZEM_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j3 --target bench_diagram_plots dravik >/dev/null
fi
fifo="$(mktemp -u)"; mkfifo "$fifo"
Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$fifo" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
read -r disp < "$fifo"
rm -f "$fifo"
DISPLAY=":$disp" "$build/bench_diagram_plots" "$build" "${2:-20}"
