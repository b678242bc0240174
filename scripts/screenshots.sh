#!/usr/bin/env bash
# Walks a new user's first run under Xvfb (a real X server, not offscreen) against the fake back
# end and saves a PNG of each screen as the display shows it: sign-in, help, station selection,
# a popup, device settings, the home's snack bar, profile and the print popups, then every
# station's README walk with its scans sent as real X key presses (xdotool). Not part of the test
# command.
#   scripts/screenshots.sh [output folder, default build/screenshots]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
cmake --preset default >/dev/null
cmake --build build -j3 --target quorvex_screenshots
mkdir -p "$out"
echo "pictures in $out"
# A private home, runtime folder and unlocked keyring, as the tests have: the walk signs in and
# out for real, and the developer's own settings and keyring stay untouched.
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1280x800x24" scripts/test-env.sh sh -c \
    'export QT_QPA_PLATFORM=xcb; exec "$0" "$1"' build/tests/quorvex_screenshots "$out"
