#!/bin/sh
# Builds the libFuzzer targets with clang and runs each one for a bounded
# time, starting from the seeds in tests/fuzz/corpus/<target>/ (never
# written to). Prints executions, crashes and timeouts per target; exits 1
# when any input crashed or timed out (the inputs are kept and named).
# An input may take 10 s, the wildcard matcher's 1 s.
#
#   tests/fuzz/run.sh [SECONDS]     per target, default 30; 3600 for a long run
#   TROVIX_FUZZ_RUNS=N              stop each target after N inputs instead
#   TROVIX_FUZZ_BUILD_DIR=DIR       build directory, default build-fuzz
#   TROVIX_FUZZ_TARGETS="a b"       a subset of: wildcard dospath profile split_name settings dbase
set -eu
cd "$(dirname "$0")/../.."
seconds=${1:-30}
build=${TROVIX_FUZZ_BUILD_DIR:-build-fuzz}
targets=${TROVIX_FUZZ_TARGETS:-wildcard dospath profile split_name settings dbase}

CC=clang CXX=clang++ cmake -S . -B "$build" -DTROVIX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/trovix-fuzz-XXXXXX")
if [ -n "${TROVIX_FUZZ_RUNS:-}" ]; then
  limit="-runs=$TROVIX_FUZZ_RUNS"
else
  limit="-max_total_time=$seconds"
fi
failed=0
printf '%-12s %12s %8s %9s\n' target executions crashes timeouts
for t in $targets; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  status=0
  # The matcher is bounded by pattern × name steps: an input that takes a
  # second is a blow-up, not a slow machine.
  case $t in wildcard) timeout=1 ;; *) timeout=10 ;; esac
  "$build/tests/fuzz/fuzz_$t" $limit -timeout=$timeout -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$work/$t/artifacts/" \
    "$work/$t/corpus" "tests/fuzz/corpus/$t" >"$work/$t/log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t/log" | tail -n 1)
  crashes=$(find "$work/$t/artifacts" -name 'crash-*' -o -name 'oom-*' -o -name 'leak-*' | wc -l)
  timeouts=$(find "$work/$t/artifacts" -name 'timeout-*' | wc -l)
  if [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ] && [ "$timeouts" -eq 0 ]; then
    crashes=1  # the fuzzer itself failed; its log says why
  fi
  printf '%-12s %12s %8s %9s\n' "$t" "${runs:-0}" "$crashes" "$timeouts"
  if [ "$crashes" -ne 0 ] || [ "$timeouts" -ne 0 ]; then
    failed=1
    echo "  log and inputs: $work/$t" >&2
    tail -n 30 "$work/$t/log" >&2
  fi
done
if [ "$failed" -eq 0 ]; then
  rm -rf "$work"
fi
exit "$failed"
