#!/usr/bin/env bash
# Runs the contouring benchmarks (on demand): the GFS 500 hPa heights of
# Debian's python-grib-doc remapped bilinearly by cdo to 360 x 181,
# 720 x 361, 1440 x 721 and 2880 x 1441 points (global grids, poles
# included); bench_contour_plots contours the 720 x 361 grid as lines and
# fills beside bench/contour_plots.py, bench_contour_fills fills all four
# beside bench/contour_fills.py.  An optimised build in build-bench (made
# when missing).  Needs the benchmark peers: bash scripts/deps.sh bench
# Usage: bench/contour_plots.sh [BUILD_DIR] [ROUNDS] [plots|fills]
#   ROUNDS (default 5 for the plots, 3 for the fills); without the last
#   argument both benchmarks run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-bench}"
which="${3:-both}"
cd "$root"
if [ ! -x "$build/bench_contour_plots" ] || [ ! -x "$build/bench_contour_fills" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEM_BENCH=ON -DZEM_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j3 --target bench_contour_plots bench_contour_fills >/dev/null
fi
work="$(mktemp -d /tmp/zem_bench_contour.XXXXXX)"
trap 'rm -rf "$work"' EXIT
gfs=/usr/share/doc/python-grib-doc/examples/gfs.t12z.pgrbf120.2p5deg.grib2
grib_copy -w shortName=gh,typeOfLevel=isobaricInhPa,level=500 "$gfs" "$work/gh500.grb2"
grids=()
for size in 360x181 720x361 1440x721 2880x1441; do
  # the library reads cdo's GRIB (its netCDF lacks the model attributes),
  # edition 2: an edition 1 product of the two larger grids passes the
  # reader's 2 MB bound
  cdo -s -f grb2 -b P24 remapbil,r$size "$work/gh500.grb2" "$work/gh500_$size.grb2"
  grids+=("$work/gh500_$size.grb2")
done
# Debian's matplotlib belongs to the system's python3
py=/usr/bin/python3
[ -x "$py" ] || py=python3
if [ "$which" != fills ]; then
  "$build/bench_contour_plots" "$work/gh500_720x361.grb2" "$work" "$py $root/bench/contour_plots.py" "${2:-5}"
fi
if [ "$which" != plots ]; then
  "$build/bench_contour_fills" "$work" "$py" "${2:-3}" "${grids[@]}"
fi
