#!/usr/bin/env bash
# The installed library as another project uses it: installs the build
# into a scratch prefix, builds the two example programs against it with
# its CMake package and runs them (the contour plot rendered by
# Ghostscript must not be blank), and builds a one-file program that
# includes every installed header with its pkg-config file.
#   check_install.sh BUILD_DIR CXX LINK_FLAGS VERSION
# LINK_FLAGS are those an instrumented library needs in what links it.
set -euo pipefail
build="$1" cxx="$2" link_flags="$3" version="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
eta=/usr/share/doc/python-grib-doc/examples/eta.grb
points="$here/../tests/fixtures/pointdata/eta_gh500.raw"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/zem-install.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
fail() { echo "check_install: $*" >&2; exit 1; }

# What a user's shell may set would change the runs.
for v in $(env | sed -n 's/^\(zem[^=]*\)=.*/\1/p'); do unset "$v"; done
unset DISPLAY

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in include/zem/zem.h include/zem/zemdata.h lib/cmake/zem/zemConfig.cmake \
         lib/cmake/zem/zemConfigVersion.cmake lib/pkgconfig/zem.pc share/zem/variable.lup; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
shared=0
[ -e "$prefix/lib/libzem.so" ] && shared=1

for ex in contour_map point_grid; do
  cmake -S "$here/$ex" -B "$scratch/$ex" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXE_LINKER_FLAGS="$link_flags" >"$scratch/$ex.log" 2>&1 ||
    { cat "$scratch/$ex.log"; fail "$ex does not configure"; }
  cmake --build "$scratch/$ex" >>"$scratch/$ex.log" 2>&1 || { cat "$scratch/$ex.log"; fail "$ex does not build"; }
done

mkdir "$scratch/run"
cd "$scratch/run"
"$scratch/contour_map/contour_map" "$eta" || fail "contour_map ended $?"
[ -s heights.ps ] || fail "contour_map wrote no heights.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r100 -sOutputFile=heights.png heights.ps ||
  fail "Ghostscript does not render heights.ps"
# the map and the contours ink a few percent of the page: a blank page is
# all white (mean 1), a page drawn over is mostly dark
mean="$(convert heights.png -colorspace gray -format '%[fx:mean]' info:)"
awk -v m="$mean" 'BEGIN { exit !(m > 0.5 && m < 0.99) }' || fail "heights.png is blank or drawn over (mean $mean)"

out="$("$scratch/point_grid/point_grid" "$points" "$eta")" || fail "point_grid ended $?"
echo "$out"
# 500 hPa heights of a December day over North America: the analysed grid
# lies in the range of the stations' values
echo "$out" | awk '/^range/ { ok = $2 > 4800 && $4 < 6000 && $6 > 4800 && $6 < 6000 } END { exit !ok }' ||
  fail "point_grid's grid is not one of 500 hPa heights"

# The one-file program: every public header, the version and the tables.
cat >all.cpp <<'CPP'
#include "zem.h"
#include "zemresrc.h"
#include "zemcty.h"
#include "zemgrd.h"
#include "zemupa.h"
#include "zemcdf.h"
#include "gks.h"
#include "vezere.h"
#include "zemimg.h"
#include "zemraw.h"
#include "zemdata.h"
#include <cstdio>
int main(int, char **argv)
{
    const res_type none[] = {RES_null};
    RES_init(1, argv, none, none);
    char dir[FILE_NAME_LEN] = "";
    FILE_data_dir(dir);
    std::printf("%s\n%s\n", ZEM_version(), dir);
    return 0;
}
CPP
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
rpath=()
[ "$shared" = 1 ] && rpath=(-Wl,-rpath,"$prefix/lib")
# shellcheck disable=SC2046,SC2086
"$cxx" -o all all.cpp $(pkg-config --cflags --libs zem) $link_flags "${rpath[@]}" || fail "pkg-config does not link"
mapfile -t said < <(./all)
[ "${said[0]}" = "$version Linux" ] || fail "version ${said[0]}, not $version"
# a shared library finds the tables of its own prefix; a static one those
# of the prefix it was configured for, or of its source tree
if [ "$shared" = 1 ]; then
  [ "${said[1]}" = "$(realpath "$prefix/share/zem")" ] || fail "tables found in '${said[1]}', not the prefix's"
else
  [ -n "${said[1]}" ] || fail "no tables found"
fi
echo "check_install: installed library, examples and pkg-config file work"
