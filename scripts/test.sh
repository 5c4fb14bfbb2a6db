#!/usr/bin/env bash
# The test command: installs what is missing, builds the sanitizer build
# (AddressSanitizer + UndefinedBehaviorSanitizer, warnings as errors) and
# an optimised build, warnings as errors too, of everything (the library,
# the programs, the test programs and helpers, the fuzz replays, the
# benchmarks), and runs the whole suite on the first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/deps.sh test

jobs="$(nproc)"
# The library is a shared one here: dravik links libzem.so, whose exports
# are the installed headers' declarations; the test programs (one a
# subsystem), helpers and fuzz replays link libzem_internal.so, the same
# sources with every function reachable, rather than a copy each.
build="${ZEM_TEST_BUILD:-$root/build-asan}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Asan -DBUILD_SHARED_LIBS=ON \
  -DCMAKE_CXX_FLAGS=-Werror -DCMAKE_C_FLAGS=-Werror >/dev/null
cmake --build "$build" -j "$jobs"

# GCC finds more in an optimised build (its inlining feeds the flow
# warnings): everything, the test programs included, must build without a
# warning in the Release configuration too.
release="${ZEM_RELEASE_BUILD:-$root/build-werror}"
cmake -S . -B "$release" -DCMAKE_BUILD_TYPE=Release -DZEM_BENCH=ON \
  -DCMAKE_CXX_FLAGS=-Werror -DCMAKE_C_FLAGS=-Werror >/dev/null
cmake --build "$release" -j "$jobs"

# Tests see a scrubbed environment: no inherited configuration variables,
# times in UTC, and a display of their own.
for v in $(env | sed -n 's/^\(zem[^=]*\)=.*/\1/p'); do unset "$v"; done
export TZ=UTC
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

unset DISPLAY
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if command -v Xvfb >/dev/null; then
  fifo="$(mktemp -u)"; mkfifo "$fifo"
  Xvfb -displayfd 4 -screen 0 1280x1024x24 -screen 1 1024x768x8 -nolisten tcp 4>"$fifo" 2>/dev/null &
  xvfb_pid=$!
  # Xvfb writes its display number once it accepts clients; nothing read
  # means it failed, and the window tests then report their own failure.
  if read -r disp < "$fifo"; then
    export DISPLAY=":$disp"
  else
    echo "Xvfb did not start; the window tests will fail" >&2
  fi
  rm -f "$fifo"
fi

cd "$build"
ctest -j "$jobs" --output-on-failure
