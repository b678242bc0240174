#!/usr/bin/env bash
# Builds, starts the fake back end on 127.0.0.1:8443 and runs the application against it.
set -euo pipefail
cd "$(dirname "$0")/.."
# Qt wants a private runtime folder (mode 0700); a plain console session often has none.
[ -n "${XDG_RUNTIME_DIR:-}" ] || export XDG_RUNTIME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/quorvex-runtime.XXXXXX")"
cmake --preset default
cmake --build --preset default
build/tools/fake-backend/fake-backend --port 8443 --cert build/certs/server.pem --key build/certs/server.key &
backend=$!
trap 'kill $backend 2>/dev/null || true' EXIT INT TERM
sleep 1
build/src/quorvex --config config/example.json "$@"
