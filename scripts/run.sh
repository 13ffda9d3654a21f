#!/usr/bin/env bash
# Sets up, builds and starts the app against the local stand-in of the service's servers:
#   1. installs what is missing (scripts/setup-deps.sh) and builds the app and the stand-in (dev);
#   2. starts the stand-in (localservice) in the background (stopped when this script ends);
#   3. starts the app, which keeps its data in build/run-data (or $HC_DATA_DIR).
# Arguments go to the app (for example --exit-at-login: end once the intro has handed over).
# Without a display, run it under a virtual one:  xvfb-run -a bash scripts/run.sh
# HC_BUILD_DIR chooses another build folder of the dev preset (default build/dev).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "run.sh: no display. Run the app under a virtual display instead:" >&2
  echo "    xvfb-run -a bash scripts/run.sh" >&2
  echo "(or set QT_QPA_PLATFORM=offscreen to run it without showing anything)" >&2
  exit 1
fi

bash scripts/setup-deps.sh
build_dir="${HC_BUILD_DIR:-build/dev}"
cmake --preset dev -B "$build_dir"
cmake --build "$build_dir" -j "$(nproc)" --target homecare localservice

export HC_DATA_DIR="${HC_DATA_DIR:-$PWD/build/run-data}"
mkdir -p "$HC_DATA_DIR"
chmod 700 "$HC_DATA_DIR"

# The web engine: no GPU here, and its sandbox cannot run as root.
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:+$QTWEBENGINE_CHROMIUM_FLAGS }--disable-gpu"
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# The stand-in serves the paths of the app's hidden values; give it the same overrides.
standin_args=()
if [ -f "$HC_DATA_DIR/hidden-values.json" ]; then
  standin_args+=(--hidden-values "$HC_DATA_DIR/hidden-values.json")
fi
standin_log="$HC_DATA_DIR/localservice.log"
"$build_dir/localservice/localservice" "${standin_args[@]}" >"$standin_log" 2>&1 &
standin=$!
stop_standin() {
  kill "$standin" 2>/dev/null || true
  wait "$standin" 2>/dev/null || true
}
trap stop_standin EXIT

for _ in $(seq 1 100); do
  if grep -q '^localservice: set-up' "$standin_log" 2>/dev/null; then
    break
  fi
  if ! kill -0 "$standin" 2>/dev/null; then
    echo "run.sh: the stand-in did not start:" >&2
    cat "$standin_log" >&2
    exit 1
  fi
  sleep 0.1
done
grep '^localservice:' "$standin_log" || true
echo "run.sh: stand-in running (log: $standin_log); starting the app (data: $HC_DATA_DIR)"

# The app runs as a child this script waits for, so that an interrupt or a termination of the
# script ends the app too, and the stand-in after it.
set +e
"$build_dir/src/homecare" "$@" &
app=$!
trap 'kill -TERM "$app" 2>/dev/null' INT TERM
while :; do
  wait "$app"
  status=$?
  kill -0 "$app" 2>/dev/null || break
done
exit "$status"
