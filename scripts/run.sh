#!/usr/bin/env bash
# Sets up, builds and starts the app against the local stand-in of the service's servers:
#   1. installs what is missing (scripts/setup-deps.sh) and builds the app and the stand-in (dev
#      preset, $JOBS parallel jobs, default: the number of cores);
#   2. starts the stand-in (localservice) in the background;
#   3. starts the app, which keeps its data in build/run-data (or $HC_DATA_DIR).
# Arguments go to the app, for example --exit-at-login: the run ends by itself once the intro has
# handed over to the login screens (what a run under a virtual display needs, as nobody can click
# there):  xvfb-run -a bash scripts/run.sh --exit-at-login
# Otherwise the run lasts until the app's window is closed or the app ends itself.
# Ctrl-C, or an INT, TERM, HUP or QUIT signal to this script, stops the app and then the stand-in.
# The exit status is the app's (see homecare --help).
# HC_BUILD_DIR chooses another build folder of the dev preset (default build/dev).
# Until the app can complete its first set-up (its last step, the signature, is not built yet),
# the run marks the first start as done in the data folder before the app starts
# (homecare --mark-first-start-done), so the app opens at the login screen;
# HC_FIRST_START=pending removes that mark instead, so the app opens at phone certification.
# shellcheck disable=SC2317  # the stop functions run from traps
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "run.sh: no display. Run the app under a virtual display instead:" >&2
  echo "    xvfb-run -a bash scripts/run.sh --exit-at-login" >&2
  echo "(or set QT_QPA_PLATFORM=offscreen to run it without showing anything)" >&2
  exit 1
fi

first_start="${HC_FIRST_START:-done}"
if [ "$first_start" != "done" ] && [ "$first_start" != "pending" ]; then
  echo "run.sh: HC_FIRST_START must be \"done\" (the default) or \"pending\", not \"$first_start\"" >&2
  exit 2
fi

app=""
standin=""

# Ends a child: TERM, then KILL when it is still there 10 seconds later.
stop_process() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
# The app first, then the stand-in it talks to.
stop_children() {
  stop_process "$app"
  app=""
  stop_process "$standin"
  standin=""
}
# A signal stops the children, then this script by the same signal.
on_signal() {
  trap - EXIT
  stop_children
  trap - "$1"
  kill -s "$1" $$
}
trap stop_children EXIT
for signal in INT TERM HUP QUIT; do
  # shellcheck disable=SC2064  # the signal's name is meant to expand now
  trap "on_signal $signal" "$signal"
done

bash scripts/setup-deps.sh
build_dir="${HC_BUILD_DIR:-build/dev}"
jobs="${JOBS:-$(nproc)}"
cmake --preset dev -B "$build_dir"
cmake --build "$build_dir" -j "$jobs" --target homecare localservice

export HC_DATA_DIR="${HC_DATA_DIR:-$PWD/build/run-data}"
mkdir -p "$HC_DATA_DIR"
chmod 700 "$HC_DATA_DIR"
# The app has no built-in trust anchor: it trusts the CA of this checkout's development PKI (made
# in the build folder by the build), which issued the stand-in's certificate.
if ! cmp -s "$build_dir/pki/ca.der" "$HC_DATA_DIR/server-ca.der"; then
  install -m 600 "$build_dir/pki/ca.der" "$HC_DATA_DIR/server-ca.der"
  echo "run.sh: the stand-in's CA certificate copied to $HC_DATA_DIR/server-ca.der"
fi
"$build_dir/src/homecare" "--mark-first-start-$first_start"

# A first run's device profile: the stand-in fixture's beacon (ID 1025100042, battery level 0, so
# no low-battery warning) and NFC tag, so that a visit can be tagged by hand
# (localservice/README.md, "Visits"), and a QR image of the stand-in's first trainee attendance
# code, which the QR scanner reads when the machine has no camera (log in as the trainee
# 01044445555, PIN 314159, and press "QR 출석"). An existing profile is left as it is.
profile="$HC_DATA_DIR/device-profile.json"
qr_image="$HC_DATA_DIR/trainee-attendance.png"
if [ ! -f "$qr_image" ]; then
  "$build_dir/src/homecare" --encode-qr HCEDU-2026-0001-1 "$qr_image" >/dev/null
fi
if [ ! -f "$profile" ]; then
  beacon=$(QT_QPA_PLATFORM=offscreen "$build_dir/src/homecare" --encode-beacon 16401 42 0)
  printf '{\n  "beacons": [%s],\n  "nfcTags": ["04A10B2C3D4E80"],\n  "qrImages": ["trainee-attendance.png"]\n}\n' \
    "$beacon" >"$profile"
  echo "run.sh: device profile written: $profile"
fi

# The web engine: no GPU here, and its sandbox cannot run as root.
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:+$QTWEBENGINE_CHROMIUM_FLAGS }--disable-gpu"
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# The stand-in serves the paths of the app's hidden values; give it the same overrides.
# Visits can be ended a minute after their start (HC_VISIT_MINUTES; the services' own minimums,
# 30 and 40 minutes, with HC_VISIT_MINUTES=service).
standin_args=()
visit_minutes=${HC_VISIT_MINUTES:-1}
if [ "$visit_minutes" != "service" ]; then
  standin_args+=(--visit-minutes "$visit_minutes")
fi
if [ -f "$HC_DATA_DIR/hidden-values.json" ]; then
  standin_args+=(--hidden-values "$HC_DATA_DIR/hidden-values.json")
fi
standin_log="$HC_DATA_DIR/localservice.log"
"$build_dir/localservice/localservice" "${standin_args[@]}" >"$standin_log" 2>&1 &
standin=$!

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
echo "run.sh: Ctrl-C ends the run"

# The app runs as a child this script waits for, so that a signal to the script ends the app too
# (on_signal), and the stand-in after it.
set +e
"$build_dir/src/homecare" "$@" &
app=$!
wait "$app"
status=$?
app=""
exit "$status"
