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

# The keyring daemon runs in the foreground as a child of this session, so it is ended with the
# test instead of living on as an orphan; the test starts once the daemon owns its bus name.
# The session is a child of this script, not its replacement: the private folders go when it
# ends.
dbus-run-session -- sh -c '
  echo -n quorvex-test | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  trap "kill \$keyring 2>/dev/null; wait \$keyring 2>/dev/null" EXIT
  trap "exit 143" TERM INT HUP
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$keyring" 2>/dev/null; then
      echo "test-env: the keyring daemon did not start" >&2
      exit 1
    fi
    sleep 0.05
  done
  "$@"' sh "$@" <&0 &
session=$!
# A stop goes to everything the session's command runs (the keyring, the test and what the test
# started), not to the session itself: the session takes its bus down once its command has ended,
# and a stopped session would leave the bus running.
children() { cat "/proc/$1/task/$1/children" 2>/dev/null; }
descendants() { for c in $(children "$1"); do echo "$c"; descendants "$c"; done; }
stop_test() {
    for inner in $(children "$session"); do
        [ "$(cat "/proc/$inner/comm" 2>/dev/null)" = dbus-daemon ] && continue
        kill -TERM $(descendants "$inner") "$inner" 2>/dev/null
    done
}
trap stop_test TERM INT HUP
status=0
wait "$session" || status=$?
# A stop passed on ends the wait early: wait again for the session's own end.
while kill -0 "$session" 2>/dev/null; do
    status=0
    wait "$session" || status=$?
done
exit "$status"
