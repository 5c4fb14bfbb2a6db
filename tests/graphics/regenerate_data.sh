#!/usr/bin/env bash
# The colour table, stroke fonts, symbol files and the WMO rows of the GRIB edition 2
# parameter and variable tables in data/ are what their scripts make from rgb.txt, the
# Hershey fonts and ecCodes' WMO tables, byte for byte.
set -euo pipefail
root="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
python3 "$root/scripts/make_colors.py" > "$out/zem.clr"
python3 "$root/scripts/make_fonts.py" "$out" > /dev/null
python3 "$root/scripts/make_symbols.py" "$out"
python3 "$root/scripts/make_grib2_var.py" "$root/data" "$out"
status=0
for f in "$out"/*; do
  if ! cmp "$f" "$root/data/$(basename "$f")"; then status=1; fi
done
exit $status
