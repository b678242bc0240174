#!/usr/bin/env bash
# Sends scans as real X key presses under Xvfb (`xdotool key` with Shift held for capitals, and
# `xdotool type`) to the sign-in badge reader and a station home, and says whether each was heard
# exactly as typed. Offscreen tests cannot show how X delivers a fast burst. Not part of the test
# command.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build build --target quorvex_scanner_check
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1280x800x24" scripts/test-env.sh sh -c \
    'export QT_QPA_PLATFORM=xcb; exec "$0"' build/tests/quorvex_scanner_check
