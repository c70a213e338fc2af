#!/usr/bin/env bash
# Runs every benchmark of build/bin/ridge_bench once, for a few iterations: a benchmark that errors
# (its scene did not load, its race did not finish, ...) fails the script. Figures from this run are
# not measurements; see the README for those.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp)
trap 'rm -f "$out"' EXIT
LP_NUM_THREADS=2 build/bin/ridge_bench --benchmark_min_time=0.001 --benchmark_repetitions=1 >"$out" 2>&1 || {
  cat "$out"
  echo "bench smoke: ridge_bench failed" >&2
  exit 1
}
if grep -q "ERROR OCCURRED" "$out"; then
  grep "ERROR OCCURRED" "$out" >&2
  echo "bench smoke: some benchmarks could not run" >&2
  exit 1
fi
echo "bench smoke: $(grep -cE '^BM_' "$out") benchmarks ran"
