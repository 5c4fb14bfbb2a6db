#!/usr/bin/env bash
# The run command: installs what is missing, builds an optimised dravik and
# runs it in batch mode on the bundled model file (GFS, 12Z 10 Jan 2011,
# 120-hour forecast) at 40N 90W, printing the sounding and its analysis;
# then draws the skew-T of that sounding twice into out/: a PNG dump of the
# window under a virtual X server, and a PostScript file.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/deps.sh build

build="$root/build-release"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target dravik

# A run of its own: no inherited configuration (the built program finds
# the tables in data/ itself), grid files from the bundled fixture
# directory; "#2011011012" asks for the file of that date under the grid
# file naming convention.
for v in $(env | sed -n 's/^\(zem[^=]*\)=.*/\1/p'); do unset "$v"; done
export TZ=UTC
run=("$build/dravik" -ba -gp "$root/tests/fixtures/model" -id 40.0,-90.0 -ft h120)
"${run[@]}" -me out2 -pl none '#2011011012'

# The two drawings.  Batch mode ends the run once the plot is written (the
# window is not held when a dump is asked for).
mkdir -p "$root/out"
cd "$root/out"
xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}" -pp png=skewt.png '#2011011012'
"${run[@]}" -de p,skewt.ps '#2011011012'
echo "Wrote $root/out/skewt.png and $root/out/skewt.ps"
