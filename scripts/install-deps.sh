#!/usr/bin/env bash
# Installs every Debian package needed to build, test and run Quorvex+.
# Idempotent and non-interactive; run as root or with sudo available.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache clang-format pkg-config clang libclang-rt-14-dev lld
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-svg-dev qt6-networkauth-dev
  qt6-httpserver-dev qt6-websockets-dev qt6-multimedia-dev qt6-webengine-dev
  qt6-webchannel-dev qml6-module-qtquick qcoro-qt6-dev
  libsqlcipher-dev libssl-dev openssl libgl-dev libsimdjson-dev
  dbus dbus-x11 gnome-keyring
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  fonts-dejavu-core xdg-utils xvfb xauth xdotool
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "install-deps: installed ${#missing[@]} packages"
