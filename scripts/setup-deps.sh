#!/usr/bin/env bash
# Installs the system packages this project needs (Debian 12). Idempotent: only what is missing
# is installed, so a second run costs a couple of seconds.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools libgl-dev
  qt6-webengine-dev qt6-webengine-dev-tools
  qt6-connectivity-dev
  qt6-speech-dev qt6-speech-speechd-plugin speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  qt6-multimedia-dev
  qt6-httpserver-dev qt6-websockets-dev
  libqt6svg6
  libssl-dev libssl-doc openssl
  libzxing-dev
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev llvm
  xvfb xauth fonts-nanum
  # Driving the app by hand under a virtual display: xdotool presses and types, x11-apps' xwd takes
  # screenshots and netpbm's xwdtopnm and pnmtopng make PNGs of them (README, "Running the app");
  # xclip puts Korean text on the clipboard to paste, which xdotool cannot type reliably.
  xdotool x11-apps netpbm xclip
  # The platform keychain: QtKeychain (which loads libsecret at run time), and the session bus and
  # Secret Service that the keychain tests run against.
  qtkeychain-qt6-dev libsecret-1-0 dbus gnome-keyring
  # NFC tags on a PC/SC contactless reader: pcsc-lite and its service.
  libpcsclite-dev pcscd
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup-deps: all packages present"
  exit 0
fi

echo "setup-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
