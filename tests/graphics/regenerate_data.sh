#!/usr/bin/env bash
# The colour table, stroke fonts and symbol files in data/ are what their scripts make
# from rgb.txt and the Hershey fonts, byte for byte.
set -euo pipefail
root="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
python3 "$root/scripts/make_colors.py" > "$out/zem.clr"
python3 "$root/scripts/make_fonts.py" "$out" > /dev/null
python3 "$root/scripts/make_symbols.py" "$out"
status=0
for f in "$out"/*; do
  if ! cmp "$f" "$root/data/$(basename "$f")"; then status=1; fi
done
exit $status
