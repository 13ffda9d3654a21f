#!/bin/sh
# Runs a test program under a private D-Bus session bus with a Secret Service of its own
# (gnome-keyring-daemon, its login keyring made and unlocked with a known password in a temporary
# home), so the keychain is real but never the user's. Exits 77 (CTest's skip) with a message
# when dbus-run-session or gnome-keyring-daemon is missing; scripts/setup-deps.sh installs both.
#
#   with-secret-service.sh PROGRAM [ARGUMENTS...]
set -u

for tool in dbus-run-session gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is missing, so there is no Secret Service to test against" \
             "(bash scripts/setup-deps.sh installs the packages dbus and gnome-keyring)"
        exit 77
    fi
done

home=$(mktemp -d "${TMPDIR:-/tmp}/hc-keyring.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"

HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
XDG_RUNTIME_DIR="$home/runtime" \
    dbus-run-session -- sh -c '
        # The daemon reads the login keyring password on standard input, starts in the background
        # and claims the Secret Service name on this bus before it returns.
        if ! printf "%s" "keyring-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null; then
            echo "gnome-keyring-daemon did not start" >&2
            exit 1
        fi
        HC_SECRET_SERVICE=gnome-keyring exec "$@"
    ' sh "$@"
status=$?
exit "$status"
