#!/usr/bin/env bash
# Seeds of the GRIDVAR target: a name on the first line, and after a TAB
# in it the GRIBQP hours, then a foreign netCDF file of the test fixtures:
#     bash fuzz/make_gridvar_seeds.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
c="$root/fuzz/corpus/gridvar"
fx="$root/tests/fixtures/cdf"
mkdir -p "$c"
seed() {   # seed name, GRIDVAR value, netCDF file
    { printf '%s\n' "$2"; cat "$3"; } > "$c/$1"
}
seed mystery        mystery  "$fx/bad/many_vars.nc"
seed known_t        T        "$fx/foreign_kind.nc"
seed empty          ''       "$fx/foreign_kind.nc"
seed long_name      "$(printf 'x%.0s' $(seq 1 60))"  "$fx/bad/many_vars.nc"
seed cut_file       T        "$fx/bad/cut.nc"
seed absent         T        "$fx/bad/absent.nc"
# GRIBQP on the file whose precipitation grids it shifts
seed gribqp_six     "$(printf 'T\t6')"           "$fx/foreign_kind.nc"
seed gribqp_largest "$(printf '\t2147483647')"   "$fx/foreign_kind.nc"
seed gribqp_least   "$(printf '\t-2147483648')"  "$fx/foreign_kind.nc"
seed gribqp_word    "$(printf '\tsix')"          "$fx/foreign_kind.nc"
seed gribqp_huge    "$(printf '\t99999999999999999999')"  "$fx/foreign_kind.nc"
