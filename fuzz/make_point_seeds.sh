#!/usr/bin/env bash
# Remakes the point-data seeds of fuzz/raw_read_fuzz.cpp that the writer
# and the plot formats add (the reader's own come from make_upa_seeds.sh):
# the airport fixture, a field list of 200 names without its '$', long
# tokens and formats that are no number formats.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
c="$root/fuzz/corpus/raw_read"
cp "$root/tests/fixtures/pointdata/airports.raw" "$c/airports"
{ printf 'ZEMRAW\nd\n!no end\n'; for i in $(seq 1 200); do printf 'f%d:i:%%5.1f ' "$i"; done; printf '\nK 1 2 3 4\n'; } > "$c/fields_200"
printf 'ZEMRAW\nd\n!long\nid lat lon %s $\n%s 1 2 %s:%s\n' "$(printf 'n%.0s' $(seq 500))" "$(printf 'i%.0s' $(seq 500))" \
  "$(printf '7%.0s' $(seq 500))" "$(printf 'f%.0s' $(seq 500))" > "$c/long_tokens"
printf 'ZEMRAW\nd\n!formats\nid lat lon a::%%s b::%%n c::%%d%%d d::%%z e::%%500f f::fm=%%s g::sc=nan $\nK 1 2 1 2 3 4 5 6:%%n 7:%%s\nL - - 1,2:wbarb:%%x 3 x y z 0.25:%%z.2f -\n' > "$c/bad_formats"
printf 'ZEMRAW\nd\n!names\nid lat lon id v $\nA B 1 2 3 4\nNEW_YORK 40 -74 x -99999999999 v=5\n' > "$c/names"
