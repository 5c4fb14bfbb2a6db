#!/usr/bin/env bash
# The installed library as another project uses it, twice:
# - this build, installed into a scratch prefix: its package files ask for
#   no more than the library links (neither netCDF nor Xlib); the two
#   example programs build with its CMake package where netCDF's and X11's
#   packages cannot be found, and run (the contour plot rendered by
#   Ghostscript must not be blank); a one-file program that includes every
#   installed header builds with its pkg-config file where neither
#   netcdf.pc nor x11.pc can be found, and finds the prefix's tables;
# - the lines of the README's "Using the library", run as written from
#   the source tree, a scratch folder in place of /opt/zem: a static
#   library configured for that prefix, whose programs read its tables.
#   check_install.sh BUILD_DIR CXX LINK_FLAGS VERSION
# LINK_FLAGS are those an instrumented library needs in what links it.
set -euo pipefail
build="$1" cxx="$2" link_flags="$3" version="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
eta=/usr/share/doc/python-grib-doc/examples/eta.grb
points="$root/tests/fixtures/pointdata/eta_gh500.raw"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/zem-install.XXXXXX")"
# The README's build sits at a fixed place of the build tree, where the
# compiler cache finds it again.
readme="$build/readme-lines"
trap 'rm -rf "$scratch" "$readme"' EXIT
prefix="$scratch/prefix"
fail() { echo "check_install: $*" >&2; exit 1; }

# What a user's shell may set would change the runs.
for v in $(env | sed -n 's/^\(zem[^=]*\)=.*/\1/p'); do unset "$v"; done
unset DISPLAY PKG_CONFIG_PATH

# A heights plot that is drawn: the map and the contours ink a few
# percent of the page, a blank page is all white (mean 1), a page drawn
# over mostly dark.
check_heights() {
  [ -s "$1" ] || fail "no $1"
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r100 -sOutputFile="$1.png" "$1" ||
    fail "Ghostscript does not render $1"
  local mean
  mean="$(convert "$1.png" -colorspace gray -format '%[fx:mean]' info:)"
  awk -v m="$mean" 'BEGIN { exit !(m > 0.5 && m < 0.99) }' || fail "$1 is blank or drawn over (mean $mean)"
}
# 500 hPa heights of a December day over North America: the analysed grid
# lies in the range of the stations' values.
check_points() {
  awk '/^range/ { ok = $2 > 4800 && $4 < 6000 && $6 > 4800 && $6 < 6000 } END { exit !ok }' "$1" ||
    fail "point_grid's grid is not one of 500 hPa heights"
}

# A program that includes every installed header, and prints the version,
# the tables' folder and whether "STD" names standard output.
cat >"$scratch/all.cpp" <<'CPP'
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
#ifdef OWN_STRICMP
// A function of the program's own under a library function's name: the
// shared library's calls keep to the library's.
int stricmp(const char *, const char *) { return 1; }
#endif
int main(int, char **argv)
{
    const res_type none[] = {RES_null};
    RES_init(1, argv, none, none);
    char dir[FILE_NAME_LEN] = "";
    FILE_data_dir(dir);
    std::printf("%s\n%s\n%d\n", ZEM_version(), dir, FILE_is_stdio("STD"));
    return 0;
}
CPP
# all_tables PREFIX LINK_FLAGS...: builds all.cpp with the prefix's
# pkg-config file and checks the version and that it reads the prefix's
# tables.  pkg-config sees the prefix's file and those of the packages it
# requires, nothing else: no netcdf.pc, no x11.pc.
all_tables() {
  local p="$1" pc="$scratch/pc.$RANDOM" req
  shift
  mkdir "$pc"
  for req in $(sed -n 's/^Requires: *//p' "$p/lib/pkgconfig/zem.pc"); do
    ln -s "$(pkg-config --path "$req")" "$pc/"
  done
  # shellcheck disable=SC2046
  PKG_CONFIG_LIBDIR="$p/lib/pkgconfig:$pc" "$cxx" -o "$scratch/all" "$scratch/all.cpp" -MD -MF "$scratch/all.d" \
    $(PKG_CONFIG_LIBDIR="$p/lib/pkgconfig:$pc" pkg-config --cflags --libs zem) "$@" -Wl,-rpath,"$p/lib" ||
    fail "pkg-config does not build a program of every header for $p"
  if grep -E -o '/X11/[^ ]*|[^ ]*netcdf[^ ]*\.h' "$scratch/all.d"; then fail "the installed headers read Xlib's or netCDF's"; fi
  mapfile -t said < <(cd "$scratch" && ./all)
  [ "${said[0]}" = "$version Linux" ] || fail "version ${said[0]}, not $version"
  [ "${said[1]}" = "$(realpath "$p/share/zem")" ] || fail "tables found in '${said[1]}', not in $p's"
  [ "${said[2]}" = 1 ] || fail "the library called the program's stricmp"
}

# ---- This build ----
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in include/zem/zem.h include/zem/zemdata.h lib/cmake/zem/zemConfig.cmake \
         lib/cmake/zem/zemConfigVersion.cmake lib/pkgconfig/zem.pc share/zem/variable.lup; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
if [ -e "$prefix/lib/libzem.so" ]; then
  lib="$(realpath "$prefix/lib/libzem.so")"
  readelf -d "$lib" | grep -E 'NEEDED.*(netcdf|X11)' && fail "libzem.so links netCDF or Xlib"
  undefined="$(nm -D -u --format=just-symbols "$lib")"
else
  undefined="$(nm -u --format=just-symbols "$prefix/lib/libzem.a")"
fi
if grep -E '^(X[A-Z][A-Za-z]*|nc_[a-z0-9_]+|nc[a-z0-9]+)$' <<<"$undefined"; then
  fail "the library calls netCDF or Xlib without its loader"
fi
if grep -i -E 'netcdf|x11' "$prefix/lib/pkgconfig/zem.pc" "$prefix"/lib/cmake/zem/*.cmake; then
  fail "the package files ask for netCDF or X11"
fi

for ex in contour_map point_grid; do
  cmake -S "$here/$ex" -B "$scratch/$ex" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXE_LINKER_FLAGS="$link_flags" \
    -DCMAKE_DISABLE_FIND_PACKAGE_netCDF=ON -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON >"$scratch/$ex.log" 2>&1 ||
    { cat "$scratch/$ex.log"; fail "$ex does not configure"; }
  cmake --build "$scratch/$ex" >>"$scratch/$ex.log" 2>&1 || { cat "$scratch/$ex.log"; fail "$ex does not build"; }
done
mkdir "$scratch/run"
(
  cd "$scratch/run"
  "$scratch/contour_map/contour_map" "$eta" || fail "contour_map ended $?"
  check_heights heights.ps
  "$scratch/point_grid/point_grid" "$points" "$eta" >points.txt || fail "point_grid ended $?"
  cat points.txt
  check_points points.txt
)
own=()
[ -e "$prefix/lib/libzem.so" ] && own=(-DOWN_STRICMP)
# shellcheck disable=SC2086
all_tables "$prefix" "${own[@]}" $link_flags

# ---- The README's lines ----
# From a copy of the source tree made of links, so that the folders the
# lines make land in the scratch folder; /opt/zem is a scratch folder.
rm -rf "$readme"
mkdir -p "$readme/src"
for entry in "$root"/*; do
  case "$(basename "$entry")" in build*|out) ;; *) ln -s "$entry" "$readme/src/" ;; esac
done
opt="$readme/opt-zem"
awk '/^## Using the library/ { on = 1; next } /^## / { on = 0 } on && /^    / { print substr($0, 5) }' \
  "$root/README.md" | sed "s|/opt/zem|$opt|g" >"$readme/lines.sh"
grep -q 'pkg-config' "$readme/lines.sh" || fail "no README lines found"
(cd "$readme/src" && bash -e "$readme/lines.sh") >"$readme/lines.log" 2>&1 ||
  { cat "$readme/lines.sh" "$readme/lines.log"; fail "the README's lines do not run as written"; }
[ -f "$opt/lib/libzem.a" ] || fail "the README's install made no static library"
check_heights "$readme/src/heights.ps"
check_points "$readme/lines.log"
# the configured prefix's tables before the source tree's, which exist
all_tables "$opt"
echo "check_install: installed library, examples, package files and the README's lines work"
