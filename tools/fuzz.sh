#!/usr/bin/env bash
# Runs every libFuzzer target of build-san/ (made by tools/sanitize.sh) for a bounded time from its
# seed corpus in tests/fuzz/corpus/<target> (the shipped data files seed the data loaders). Any crash,
# hang (an input over 10 s), leak, out-of-memory or broken property fails the script; the input that
# did it is left in build-san/fuzz-artifacts/.
#   tools/fuzz.sh [SECONDS_PER_TARGET]      (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
out=build-san/fuzz-artifacts
mkdir -p "$out"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for bin in build-san/bin/fuzz_*; do
  name=$(basename "$bin")
  # A copy of the seeds: what the run adds to its corpus stays out of the repository.
  work=$(mktemp -d)
  cp -r tests/fuzz/corpus/"$name"/. "$work"/ 2>/dev/null || true
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$out/$name-" -print_final_stats=1 "$work" >"$out/$name.log" 2>&1; then
    echo "fuzz: $name FAILED" >&2
    grep -E "ERROR|runtime error|property broken|Test unit written" "$out/$name.log" | head -20 >&2
    status=1
  else
    runs=$(grep -oE "stat::number_of_executed_units: *[0-9]+" "$out/$name.log" | grep -oE "[0-9]+$" || echo "?")
    echo "fuzz: $name ok, $runs inputs in ${seconds}s"
  fi
  rm -rf "$work"
done
exit $status
