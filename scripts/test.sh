#!/usr/bin/env bash
# Builds and runs every test: the dev preset (CTest), the asan preset (CTest under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer), then each libFuzzer target for a bounded time from
# the seed corpus in tests/fuzz/corpus. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS=${FUZZ_SECONDS:-20}
JOBS=${JOBS:-$(nproc)}

bash scripts/setup-deps.sh

export QT_QPA_PLATFORM=offscreen

echo "== dev: build and test"
cmake --preset dev
cmake --build --preset dev -j "$JOBS"
ctest --preset dev -j "$JOBS"

echo "== asan: build and test"
cmake --preset asan
cmake --build --preset asan -j "$JOBS"
ctest --preset asan -j "$JOBS"

echo "== fuzz: build and run each target for ${FUZZ_SECONDS}s"
cmake --preset fuzz
cmake --build --preset fuzz -j "$JOBS" --target hc_fuzzers
shopt -s nullglob
for target in build/fuzz/tests/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$work/"; fi
  echo "-- $name"
  ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "$work" 2>"$work.log" || { tail -50 "$work.log"; echo "fuzz target $name failed"; exit 1; }
  grep -E 'stat::number_of_executed_units' "$work.log" || true
  rm -rf "$work" "$work.log"
done
echo "== all tests passed"
