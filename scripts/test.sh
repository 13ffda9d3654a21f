#!/usr/bin/env bash
# Builds and runs every test: the dev preset (CTest), the asan preset (CTest under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer), then every libFuzzer target for a bounded time from
# the seed corpus in tests/fuzz/corpus, JOBS targets at a time, each with its own log in
# build/fuzz/logs/. Exits non-zero on the first failing stage (a failing fuzz target's log tail is
# printed). Prints the time of each stage and the total at the end, also on failure.
#
#   JOBS          parallel build jobs, tests and fuzz targets (default: the number of cores)
#   FUZZ_SECONDS  time each fuzz target runs (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS=${FUZZ_SECONDS:-20}
JOBS=${JOBS:-$(nproc)}

stage_names=()
stage_seconds=()
current_stage=""
current_start=0
run_start=$SECONDS

print_times() {
  local i
  echo "== stage times (JOBS=$JOBS)"
  for i in "${!stage_names[@]}"; do
    printf '   %-12s %5d s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"
  done
  if [ -n "$current_stage" ]; then
    printf '   %-12s %5d s  (failed)\n' "$current_stage" $((SECONDS - current_start))
  fi
  printf '   %-12s %5d s\n' "total" $((SECONDS - run_start))
}
trap print_times EXIT

# stage NAME COMMAND...: runs the command as one timed stage.
stage() {
  current_stage=$1
  current_start=$SECONDS
  shift
  echo "== $(date +%T) $current_stage"
  "$@"
  stage_names+=("$current_stage")
  stage_seconds+=($((SECONDS - current_start)))
  current_stage=""
}

bash scripts/setup-deps.sh

export QT_QPA_PLATFORM=offscreen
# ccache's depend mode: a compile that misses the cache is not preprocessed a second time for its
# hash (the compiler's own dependency file names the headers read), which a cold build feels.
export CCACHE_DEPEND=${CCACHE_DEPEND:-1}

build() { # build PRESET [TARGET]
  cmake --preset "$1"
  cmake --build --preset "$1" -j "$JOBS" ${2:+--target "$2"}
}

stage "dev build" build dev
stage "dev tests" ctest --preset dev -j "$JOBS"
stage "asan build" build asan
stage "asan tests" ctest --preset asan -j "$JOBS"
stage "fuzz build" build fuzz hc_fuzzers
# The dev and asan CTest runs check their own build folders (check_runpath); the fuzz build has no
# CTest run.
stage "fuzz runpath" bash scripts/check-runpath.sh build/fuzz

# Runs one fuzz target from a copy of its seed corpus; its output goes to its log, its exit
# status to LOG.rc, a crashing input beside the log.
fuzz_one() { # fuzz_one TARGET LOG
  local target=$1 log=$2 name work status=0
  name=$(basename "$target")
  work=$(mktemp -d)
  if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$work/"; fi
  ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="${log%.log}-" "$work" >"$log" 2>&1 || status=$?
  rm -rf "$work"
  echo "$status" >"$log.rc"
}

fuzz_all() {
  local logs=build/fuzz/logs target name status failed=0
  local targets=()
  rm -rf "$logs"
  mkdir -p "$logs"
  shopt -s nullglob
  for target in build/fuzz/tests/fuzz/fuzz_*; do
    if [ -f "$target" ] && [ -x "$target" ]; then targets+=("$target"); fi
  done
  echo "fuzzing ${#targets[@]} targets for ${FUZZ_SECONDS}s each, $JOBS at a time"
  for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
    fuzz_one "$target" "$logs/$(basename "$target").log" &
  done
  wait
  for target in "${targets[@]}"; do
    name=$(basename "$target")
    status=$(cat "$logs/$name.log.rc" 2>/dev/null || echo unknown)
    if [ "$status" = 0 ]; then
      echo "-- $name: $(grep -E 'stat::number_of_executed_units' "$logs/$name.log" || echo 'no stats')"
    else
      echo "-- $name FAILED (exit status $status); log tail:"
      tail -50 "$logs/$name.log"
      failed=$((failed + 1))
    fi
  done
  if [ "$failed" -gt 0 ]; then
    echo "$failed of ${#targets[@]} fuzz targets failed (logs in $logs)"
    return 1
  fi
}
stage "fuzz run" fuzz_all

echo "== $(date +%T) all tests passed"
