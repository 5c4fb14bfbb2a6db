#!/usr/bin/env bash
# Installs the Debian packages this project needs, only those missing.
# Usage: scripts/deps.sh build|test|maps|bench|fuzz|all
set -euo pipefail

build_pkgs=(cmake g++ make ccache pkg-config libgtest-dev
            libnetcdf-dev libopenjp2-7-dev libpng-dev zlib1g-dev libx11-dev
            xvfb xauth)
test_pkgs=(x11-apps x11-common imagemagick netpbm pngcheck hershey-fonts-data libxtst-dev xdotool
           netcdf-bin libeccodes-tools cdo python-grib-doc python3-numpy)
# Independent readers of the file devices' output: PostScript and HP-GL.
test_pkgs+=(ghostscript hp2xx)
# The upper-air fixtures' real profile and the XML checker of the upper-air writer.
test_pkgs+=(libncarg-data libxml2-utils)
# Independent map positions.
test_pkgs+=(proj-bin)
# Only to remake the map databases of data/ (scripts/make_maps.py).
maps_pkgs=(r-base-core r-cran-rnaturalearthdata)
# The peers of the on-demand benchmarks.
bench_pkgs=(python3-matplotlib)
# The load under which the suite is run now and then to show it waits for states, not times.
bench_pkgs+=(stress-ng)
# The point-data fixtures' station list.
test_pkgs+=(weather-util-data)
# The fuzz targets: Debian's clang with its libFuzzer and sanitizer runtimes.
fuzz_pkgs=(clang libclang-rt-14-dev)

want=("${build_pkgs[@]}")
case "${1:-all}" in
  build) ;;
  test) want+=("${test_pkgs[@]}") ;;
  maps) want+=("${maps_pkgs[@]}") ;;
  bench) want+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
  fuzz) want+=("${fuzz_pkgs[@]}") ;;
  all) want+=("${test_pkgs[@]}" "${maps_pkgs[@]}" "${bench_pkgs[@]}" "${fuzz_pkgs[@]}") ;;
  *) echo "usage: $0 build|test|maps|bench|fuzz|all" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # Through sudo when not root; env passes the frontend setting past
  # sudo's scrubbed environment, so no package stops to ask questions.
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Missing packages and neither root nor sudo: install ${missing[*]}" >&2
      exit 1
    fi
    SUDO=(sudo)
  fi
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
