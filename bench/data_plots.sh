#!/usr/bin/env bash
# Runs the data-plot benchmark (on demand): an optimised build in
# build-bench (made when missing) beside matplotlib (scripts/deps.sh bench).
# Usage: bench/data_plots.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-bench}"
cd "$root"
if [ ! -x "$build/bench_data_plots" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEM_BENCH=ON -DZEM_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j3 --target bench_data_plots >/dev/null
fi
"$build/bench_data_plots" "${2:-5}"
