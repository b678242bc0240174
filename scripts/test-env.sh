#!/usr/bin/env bash
# Runs one test in a clean, private environment: its own HOME and temporary folders, an
# offscreen display, and a private D-Bus session with an unlocked gnome-keyring, so the secure
# store is the real Secret Service and nothing touches the developer's own keyring.
set -eu
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvex-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/data" "$scratch/config" "$scratch/cache" "$scratch/runtime" "$scratch/tmp"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home"
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch/tmp"
export QT_QPA_PLATFORM=offscreen
export QT_MEDIA_BACKEND=gstreamer
export QUORVEX_TEST_ARTIFACTS="${QUORVEX_TEST_ARTIFACTS:-$(pwd)/test-artifacts}"
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
unset DBUS_SESSION_BUS_ADDRESS

exec dbus-run-session -- sh -c '
  echo -n quorvex-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  exec "$@"' sh "$@"
