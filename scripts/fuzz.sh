#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer + UBSan) and runs each for a
# bounded time, adding new coverage to its committed corpus under tests/fuzz/corpus/<target>/.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build-fuzz/crashes
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/fuzz_*.cpp; do t=$(basename "$f" .cpp); targets+=("${t#fuzz_}"); done
fi
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
failed=0
summary=()
for t in "${targets[@]}"; do
  corpus="tests/fuzz/corpus/$t"
  mkdir -p "$corpus"
  before=$(ls "$corpus" | wc -l)
  log="build-fuzz/fuzz-$t.log"
  work="build-fuzz/work/$t"
  rm -rf "$work" && mkdir -p "$work" && cp -r "$corpus/." "$work/"
  set +e
  "build-fuzz/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -artifact_prefix="build-fuzz/crashes/$t-" "$work" >"$log" 2>&1
  rc=$?
  # Only inputs that reach new code join the committed corpus.
  [ $rc -eq 0 ] && "build-fuzz/tests/fuzz/fuzz_$t" -merge=1 "$corpus" "$work" >>"$log" 2>&1
  set -e
  after=$(ls "$corpus" | wc -l)
  runs=$(grep -o 'Done [0-9]* runs' "$log" | grep -o '[0-9]*' || echo "?")
  if [ $rc -eq 0 ]; then
    summary+=("$t: ok, ${runs} runs in ${seconds} s, corpus ${before} -> ${after}")
  else
    failed=$((failed + 1))
    summary+=("$t: FAILED (exit $rc), reproducer under build-fuzz/crashes/$t-*, log $log")
  fi
done
printf '%s\n' "${summary[@]}"
[ $failed -eq 0 ]
