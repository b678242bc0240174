#!/usr/bin/env bash
# Builds what it runs (the application and the fake back end, optimised), starts the fake back
# end on 127.0.0.1:8443 and runs the application against it.
set -euo pipefail
cd "$(dirname "$0")/.."
# Qt wants a private runtime folder (mode 0700); a plain console session often has none.
[ -n "${XDG_RUNTIME_DIR:-}" ] || export XDG_RUNTIME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/quorvex-runtime.XXXXXX")"
cmake --preset release
cmake --build --preset release --target quorvex fake-backend quorvex_certs
build-release/tools/fake-backend/fake-backend --port 8443 --cert build-release/certs/server.pem \
  --key build-release/certs/server.key &
backend=$!
trap 'kill $backend 2>/dev/null || true' EXIT INT TERM
sleep 1
build-release/src/quorvex --config config/example.json "$@"
