#!/usr/bin/env bash
# Runs the contouring benchmark (on demand): the GFS 500 hPa heights of
# Debian's python-grib-doc remapped by cdo to 720 x 361 points, contoured
# by the library and by matplotlib (bench/contour_plots.py) to PostScript;
# an optimised build in build-bench (made when missing).
# Needs the benchmark peers: bash scripts/deps.sh bench
# Usage: bench/contour_plots.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-bench}"
cd "$root"
if [ ! -x "$build/bench_contour_plots" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEM_BENCH=ON -DZEM_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j3 --target bench_contour_plots >/dev/null
fi
work="$(mktemp -d /tmp/zem_bench_contour.XXXXXX)"
trap 'rm -rf "$work"' EXIT
gfs=/usr/share/doc/python-grib-doc/examples/gfs.t12z.pgrbf120.2p5deg.grib2
grib_copy -w shortName=gh,typeOfLevel=isobaricInhPa,level=500 "$gfs" "$work/gh500.grb2"
# the library reads cdo's GRIB; its netCDF lacks the model attributes
cdo -s -f grb -b P24 remapbil,r720x361 "$work/gh500.grb2" "$work/gh500.grb"
# Debian's matplotlib belongs to the system's python3
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$build/bench_contour_plots" "$work/gh500.grb" "$work" "$py $root/bench/contour_plots.py"
