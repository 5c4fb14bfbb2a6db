#!/usr/bin/env bash
# Runs the fuzz targets with libFuzzer: builds them with Debian's clang
# (build-fuzz, sanitizers that stop at the first report), runs each one
# seeded from its corpus in fuzz/corpus/ for SECONDS, and prints a line per
# target: runs, new coverage, and a finding with its artifact.  New corpus
# entries and artifacts stay in a scratch folder (printed at the start),
# where each target also has its working folder and TMPDIR: a file it
# leaves in either is named as a finding;
# a finding, once fixed, is copied into fuzz/corpus/<target>/ so that the
# replay test of the suite runs it.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]   (60 s, every target)
# ZEM_FUZZ_JOBS targets run at once (3: the machine is shared).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

secs="${1:-60}"
[ $# -gt 0 ] && shift
case "$secs" in ''|*[!0-9]*) echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2 ;; esac
jobs="${ZEM_FUZZ_JOBS:-3}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do
    t="$(basename "$f" _fuzz.cpp)"
    targets+=("$t")
  done
fi
for t in "${targets[@]}"; do
  [ -f "fuzz/${t}_fuzz.cpp" ] || { echo "no fuzz target $t" >&2; exit 2; }
done

bash scripts/deps.sh fuzz

build="${ZEM_FUZZ_BUILD:-$root/build-fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEM_FUZZ=ON -DZEM_BUILD_TESTS=OFF >/dev/null
names=()
for t in "${targets[@]}"; do names+=("${t}_fuzz"); done
cmake --build "$build" -j "$jobs" --target "${names[@]}" >/dev/null

scratch="$(mktemp -d /tmp/zemfuzz.XXXXXX)"

# One target: libFuzzer writes new entries into the first corpus folder
# only, so the seeds in fuzz/corpus stay as they are.  An input that runs
# a minute is a hang.  The target works in a folder of its own (work) with
# a TMPDIR of its own (tmp): what it leaves in either is named below.
run_one() {
  local t="$1" dir="$scratch/$1"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/work" "$dir/tmp"
  local status=0 display=()
  # the foreign window's target opens its windows on a display: a private
  # one when none is set
  [ "$t" = foreign_window ] && [ -z "${DISPLAY:-}" ] && display=(xvfb-run -a)
  (cd "$dir/work" && TZ=UTC TMPDIR="$dir/tmp" "${display[@]}" "$build/${t}_fuzz" -max_total_time="$secs" -timeout=60 \
      -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "$dir/corpus" "$root/fuzz/corpus/$t" \
      >"$dir/log" 2>&1) || status=$?
  echo "$status" >"$dir/status"
}

running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
wait || true

# The summary: executions, coverage at the start and at the end, the new
# corpus entries, and what a stopped run left behind.
found=0
for t in "${targets[@]}"; do
  dir="$scratch/$t"
  log="$dir/log"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  added="$(sed -n 's/^stat::new_units_added: *//p' "$log" | tail -1)"
  cov0="$(sed -n 's/.*INITED cov: \([0-9]*\).*/\1/p' "$log" | head -1)"
  cov1="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' "$log" | tail -1)"
  artifact="$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | grep -v '/slow-unit-' | tail -1 || true)"
  slowest="$(sed -n 's/^stat::slowest_unit_time_sec: *//p' "$log" | tail -1)"
  line="$(printf '%-14s runs %-10s cov %s -> %s, %s new entries, slowest input %s s' "$t" "${runs:-?}" \
    "${cov0:-?}" "${cov1:-?}" "${added:-0}" "${slowest:-?}")"
  # an input slower than libFuzzer's report threshold is kept as a
  # slow-unit artifact, but only a stopped run is a finding
  if [ "$(cat "$dir/status")" != 0 ] || [ -n "$artifact" ]; then
    found=1
    what="$(grep -m1 -E 'ERROR: |runtime error|SUMMARY: ' "$log" || true)"
    line="$line; FINDING ${artifact:-(no artifact)}: ${what:-status $(cat "$dir/status")}"
  fi
  left="$(cd "$dir" && find work tmp -mindepth 1 -maxdepth 1 | sort | tr '\n' ' ')"
  if [ -n "$left" ]; then
    found=1
    line="$line; LEFT BEHIND: $left"
  fi
  echo "$line"
done
echo "logs in $scratch/<target>/log"
exit "$found"
