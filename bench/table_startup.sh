#!/usr/bin/env bash
# Runs the start-up table benchmark (on demand): an optimised build in
# BUILD_DIR (made when missing); the previous release's two tables taken
# from git beside the rest of data/; the previous release's own dravik
# built once from git in BUILD_DIR/previous-release (its first build takes
# a while; without it, no ratio to it); an edition 1 copy of eta.grb's
# sounding fields made with ecCodes (the fields edition 1 can hold).
# The previous release is the commit before the one that made a row of
# every WMO parameter in the parameter table (git log --
# data/grib2_var.lup data/variable.lup: "Every WMO parameter named and
# coded alone").
# Usage: bench/table_startup.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-bench}")"
rounds="${2:-21}"
made_all=f94442f52a8a40a8b4b7715b5dc1bc5550a53e0e
previous="$(git -C "$root" rev-parse "$made_all^")"
eta=/usr/share/doc/python-grib-doc/examples/eta.grb
cd "$root"
if [ ! -x "$build/bench_table_startup" ] || [ ! -x "$build/dravik" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEM_BENCH=ON -DZEM_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j3 --target bench_table_startup dravik >/dev/null
fi
prev="$build/previous-release"
if [ ! -x "$prev/build/dravik" ] || [ "$(cat "$prev/commit" 2>/dev/null)" != "$previous" ]; then
  rm -rf "$prev"
  mkdir -p "$prev/src"
  git archive "$previous" | tar -x -C "$prev/src"
  if cmake -S "$prev/src" -B "$prev/build" -DCMAKE_BUILD_TYPE=Release -DZEM_BUILD_TESTS=OFF >/dev/null &&
     cmake --build "$prev/build" -j3 --target dravik >/dev/null; then
    echo "$previous" > "$prev/commit"
  else
    echo "the previous release's dravik did not build: no ratio to it" >&2
  fi
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/tables"
cp -r data/. "$scratch/tables/"
for t in grib2_var.lup variable.lup; do git show "$previous:data/$t" > "$scratch/tables/$t"; done
# one message at a time: grib_set stops at the first it cannot convert
grib_copy -w typeOfLevel=isobaricInhPa/surface/heightAboveGround,shortName=gh/t/r/u/v/sp/2t/2r/10u/10v/orog \
  "$eta" "$scratch/fields.grb"
grib_copy "$scratch/fields.grb" "$scratch/one_[count].grb"
for f in "$scratch"/one_*.grb; do
  if grib_set -r -s edition=1 "$f" "$f.1" 2>/dev/null; then cat "$f.1" >> "$scratch/eta_edition1.grb"; fi
done
args=("$rounds" "$build/dravik" "$root/data" "$scratch/tables" "$scratch/eta_edition1.grb")
if [ -f "$prev/commit" ]; then args+=("$prev/build/dravik" "$prev/src/data"); fi
"$build/bench_table_startup" "${args[@]}"
