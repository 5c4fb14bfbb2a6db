#!/usr/bin/env bash
# Each installed header compiles alone in a program of another project,
# leaves it Xlib's macro names free (an enumeration of them follows it)
# and reads no header of Xlib or netCDF, which such a program need not
# have.
#   check_headers.sh BUILD_DIR CXX
set -euo pipefail
build="$1" cxx="$2"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/zem-headers.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
include="$prefix/include/zem"

headers=("$include"/*.h)
[ "${#headers[@]}" -ge 11 ] || { echo "check_headers: only ${#headers[@]} headers installed" >&2; exit 1; }
failed=0
for h in "${headers[@]}"; do
  name="$(basename "$h")"
  printf '#include "%s"\nenum class E { None, Status, Bool, True, False, Success };\n' "$name" >"$scratch/one.cpp"
  if ! "$cxx" -std=c++17 -fsyntax-only -Wall -Wextra -Werror -I "$include" -MD -MF "$scratch/one.d" \
       "$scratch/one.cpp" 2>"$scratch/one.err"; then
    echo "check_headers: $name alone, then Xlib's macro names, does not compile:" >&2
    head -20 "$scratch/one.err" >&2
    failed=1
    continue
  fi
  if grep -E -o '/X11/[^ ]*|[^ ]*netcdf[^ ]*\.h' "$scratch/one.d" >"$scratch/foreign"; then
    echo "check_headers: $name reads $(sort -u "$scratch/foreign" | tr '\n' ' ')" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "check_headers: ${#headers[@]} installed headers compile alone, without Xlib or netCDF"
exit "$failed"
