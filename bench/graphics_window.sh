#!/usr/bin/env bash
# Runs the window benchmark under a private Xvfb (on demand).
# Usage: bench/graphics_window.sh [BUILD_DIR] [ROUNDS]
#   BUILD_DIR is configured with -DZEM_BENCH=ON (default build-bench, an
#   optimised build is made there when missing).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-bench}"
cd "$root"
if [ ! -x "$build/bench_graphics_window" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEM_BENCH=ON -DZEM_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j3 --target bench_graphics_window >/dev/null
fi
fifo="$(mktemp -u)"; mkfifo "$fifo"
Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$fifo" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
read -r disp < "$fifo"
rm -f "$fifo"
DISPLAY=":$disp" "$build/bench_graphics_window" "${2:-20}"
