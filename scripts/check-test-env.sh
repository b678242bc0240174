#!/usr/bin/env bash
# Checks scripts/test-env.sh itself: the test's exit status comes back through it, and its private
# folders are gone when the test ends, whether the test passed, failed or was stopped (a run of
# the suite would otherwise leave a scratch folder per test behind in /tmp).
set -u
cd "$(dirname "$0")/.."
marks=$(mktemp -d)
trap 'rm -rf "$marks"' EXIT
fail() { echo "check-test-env: $*" >&2; exit 1; }

scripts/test-env.sh sh -c 'echo "$HOME" > "$0"; exit 0' "$marks/passed"
[ $? -eq 0 ] || fail "a passing test did not pass"
scripts/test-env.sh sh -c 'echo "$HOME" > "$0"; exit 3' "$marks/failed"
[ $? -eq 3 ] || fail "a failing test's status was not kept"
# Stopped from outside, as ctest stops a test past its time-out.
# The test and what it started all go with it.
scripts/test-env.sh sh -c 'sleep 30 & echo $! > "$0.pid"; echo "$HOME" > "$0"; wait' "$marks/stopped" &
runner=$!
for _ in $(seq 100); do [ -s "$marks/stopped" ] && break; sleep 0.1; done
[ -s "$marks/stopped" ] || fail "the stopped test never started"
kill -TERM "$runner"
wait "$runner"
# Gone, or a zombie waiting for init to reap it.
running() { [ -e "/proc/$1" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
for _ in $(seq 20); do running "$(cat "$marks/stopped.pid")" || break; sleep 0.1; done
! running "$(cat "$marks/stopped.pid")" || fail "what the stopped test started still runs"
for run in passed failed stopped; do
    home=$(cat "$marks/$run")
    [ -n "$home" ] || fail "the $run test wrote no home"
    scratch=$(dirname "$home")
    [ ! -e "$scratch" ] || fail "the $run test left $scratch behind"
done
echo "check-test-env: ok"
