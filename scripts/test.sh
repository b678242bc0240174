#!/usr/bin/env bash
# Configures, builds and runs every test (the README's test command).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default
cmake --build --preset default
# The tests mostly wait on the network and on timers (about half a core each): one and a half
# tests per core, and never fewer than the preset's four. A -j given here still wins.
jobs=$(($(nproc) * 3 / 2))
if [ "$jobs" -lt 4 ]; then jobs=4; fi
ctest --preset default -j "$jobs" "$@"
