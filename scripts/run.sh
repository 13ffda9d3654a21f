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
# Ctrl-C, or an INT, TERM, HUP or QUIT signal to this script, stops the app (TERM) and then the
# stand-in. The exit status is the app's, also then (see homecare --help; 143 when the TERM ended
# it); a signal that comes before the app has started gives 128 + the signal's number.
# HC_BUILD_DIR chooses another build folder of the dev preset (default build/dev).
# So that a run opens at the login screen, the run marks the first start as done in the data folder
# before the app starts (homecare --mark-first-start-done); HC_FIRST_START=pending removes that
# mark instead, so the app opens at phone certification and goes through the first set-up.
# HC_LOOPBACK=127.x.y.z gives the run its own loopback address, so that several runs can share a
# machine: the stand-in listens there only (--listen), the app's hidden server hosts point there
# (homecare --set-server-host, in the data folder's hidden-values.json; 127.0.0.1, the default,
# takes them out again), and the run keeps its data in build/run-data-127.x.y.z unless
# HC_DATA_DIR says otherwise. Runs on different addresses cannot collide; a second run on the same
# address finds its ports taken and stops ("the stand-in did not start").
# HC_PORT_OFFSET=N moves every port by N: the stand-in gets --port-offset N, the app the hidden
# value "portOffset" N in the data folder's hidden-values.json (homecare --set-port-offset; 0, the
# default, takes it out again), for ports that other programs hold.
# The stand-in is new at every run and knows no session of an earlier one: the app's stored
# session (id, key and creation time) goes before it starts (homecare --forget-session).
# shellcheck disable=SC2317  # the stop functions run from traps
set -euo pipefail

# A shell without job control starts its background jobs with INT and QUIT ignored, and bash can
# neither trap nor reset a signal ignored at its start: run again with both at their defaults, so
# that Ctrl-C and INT stop the run also when a script started it in the background.
if [ "${HC_RUN_SIGNALS:-}" != "default" ]; then
  exec env --default-signal=INT,QUIT HC_RUN_SIGNALS=default bash "$0" "$@"
fi
unset HC_RUN_SIGNALS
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

port_offset="${HC_PORT_OFFSET:-0}"
if ! [[ "$port_offset" =~ ^[0-9]{1,5}$ ]]; then
  echo "run.sh: HC_PORT_OFFSET must be a whole number (0 to 55735), not \"$port_offset\"" >&2
  exit 2
fi
port_offset=$((10#$port_offset))

loopback="${HC_LOOPBACK:-127.0.0.1}"
if ! [[ "$loopback" =~ ^127\.([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})$ ]] ||
  [ "${BASH_REMATCH[1]}" -gt 255 ] || [ "${BASH_REMATCH[2]}" -gt 255 ] ||
  [ "${BASH_REMATCH[3]}" -lt 1 ] || [ "${BASH_REMATCH[3]}" -gt 254 ] ||
  [[ "$loopback" =~ \.0[0-9] ]]; then
  echo "run.sh: HC_LOOPBACK must be a loopback address 127.x.y.z (z from 1 to 254, no leading zeros), not \"$loopback\"" >&2
  exit 2
fi
default_data_dir="$PWD/build/run-data"
if [ "$loopback" != "127.0.0.1" ]; then
  default_data_dir="$PWD/build/run-data-$loopback"
fi

app=""
standin=""
app_token="" # the app's copy of the stand-in's notification token, removed when the run ends

# Ends a child: TERM, then KILL when it is still there 10 seconds later. Returns the child's exit
# status (128 + the signal's number when a signal ended it).
stop_process() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  local status=0
  wait "$pid" 2>/dev/null || status=$?
  return "$status"
}
remove_app_token() {
  if [ -n "$app_token" ]; then rm -f "$app_token"; fi
}
# The app first, then the stand-in it talks to.
stop_children() {
  stop_process "$app" || true
  app=""
  stop_process "$standin" || true
  standin=""
  remove_app_token
}
# A signal stops the app, then the stand-in, and ends this script with the app's exit status
# (128 + the signal's number when the app had not started yet).
on_signal() {
  trap - EXIT
  local status
  status=$((128 + $(kill -l "$1")))
  if [ -n "$app" ]; then
    status=0
    stop_process "$app" || status=$?
    app=""
  fi
  stop_process "$standin" || true
  standin=""
  remove_app_token
  exit "$status"
}
trap stop_children EXIT
for signal in INT TERM HUP QUIT; do
  # shellcheck disable=SC2064  # the signal's name is meant to expand now
  trap "on_signal $signal" "$signal"
done

bash scripts/setup-deps.sh
build_dir="${HC_BUILD_DIR:-build/dev}"
jobs="${JOBS:-$(nproc)}"
# Runs side by side configure and build one at a time, under a lock on a file in the build folder
# (scripts/build-lock.sh).
# shellcheck source=scripts/build-lock.sh
source scripts/build-lock.sh
mkdir -p "$build_dir"
open_build_lock "$build_dir/.run.sh.lock"
flock 9
cmake --preset dev -B "$build_dir"
cmake --build "$build_dir" -j "$jobs" --target homecare localservice
flock -u 9
exec 9>&-

# What this script writes in the data folder is private to the user (the app leaves files that are
# not its own as they are).
umask 077
export HC_DATA_DIR="${HC_DATA_DIR:-$default_data_dir}"
mkdir -p "$HC_DATA_DIR"
chmod 700 "$HC_DATA_DIR"
# The app has no built-in trust anchor: it trusts the CA of this checkout's development PKI (made
# in the build folder by the build), which issued the stand-in's certificate.
if ! cmp -s "$build_dir/pki/ca.der" "$HC_DATA_DIR/server-ca.der"; then
  install -m 600 "$build_dir/pki/ca.der" "$HC_DATA_DIR/server-ca.der"
  echo "run.sh: the stand-in's CA certificate copied to $HC_DATA_DIR/server-ca.der"
fi
"$build_dir/src/homecare" "--mark-first-start-$first_start"
"$build_dir/src/homecare" --set-port-offset "$port_offset" >/dev/null
"$build_dir/src/homecare" --set-server-host "$loopback" >/dev/null
"$build_dir/src/homecare" --forget-session >/dev/null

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
standin_args=(--listen "$loopback")
visit_minutes=${HC_VISIT_MINUTES:-1}
if [ "$visit_minutes" != "service" ]; then
  standin_args+=(--visit-minutes "$visit_minutes")
fi
if [ "$port_offset" -ne 0 ]; then
  standin_args+=(--port-offset "$port_offset")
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
    echo "run.sh: the stand-in did not start (is another run on $loopback? HC_LOOPBACK gives a run its own address):" >&2
    cat "$standin_log" >&2
    exit 1
  fi
  sleep 0.1
done
grep '^localservice:' "$standin_log" || true
# The app registers with the stand-in's notification service only when the service proves that it
# holds its token for this run, and proves the same itself (localservice/README.md,
# "Notifications"): the app reads a copy of the token file (0600) from its data folder.
app_token="$HC_DATA_DIR/notification-token"
rm -f "$app_token"
token_file=$(sed -n 's/^localservice: listening on .* (notifications, post token in \(.*\))$/\1/p' "$standin_log" | head -n 1)
if [ -n "$token_file" ] && [ -f "$token_file" ]; then
  install -m 600 "$token_file" "$app_token"
else
  echo "run.sh: the stand-in's notification token was not found; the app gets no notifications" >&2
fi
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
