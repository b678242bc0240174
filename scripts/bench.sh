#!/usr/bin/env bash
# Builds the release preset and runs the benchmarks, each measure beside its floor (the least
# the platform needs for the same work, measured in the same run), and prints one line per
# measure and a closing "N passed, M failed" against the goals. Needs Xvfb (install-deps.sh).
# Usage: scripts/bench.sh [--quick]
set -euo pipefail
cd "$(dirname "$0")/.."
quick=""
[ "${1:-}" = "--quick" ] && quick="--quick"

cmake --preset release >/dev/null
cmake --build --preset release --target bench_records bench_box bench_start bench_scan bench_bulk \
  bench_floor_window quorvex fake-backend quorvex_certs >/dev/null

bin=build-release/bench
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvex-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# The example settings with this build's throw-away CA.
sed "s#\"../build-release/certs/ca.pem\"#\"$(pwd)/build-release/certs/ca.pem\"#" config/example.json >"$scratch/settings.json"
display() { xvfb-run -a -s "-screen 0 1280x800x24" scripts/test-env.sh env QT_QPA_PLATFORM=xcb "$@"; }

results="$scratch/results"
scripts/test-env.sh "$bin/bench_records" $quick >>"$results"
scripts/test-env.sh "$bin/bench_box" $quick >>"$results"
display "$bin/bench_start" build-release/src/quorvex "$scratch/settings.json" "$bin/bench_floor_window" $quick >>"$results"
runs=5
[ -n "$quick" ] && runs=2
for _ in $(seq "$runs"); do
  display "$bin/bench_scan" "$(pwd)/build-release" "$(pwd)" >>"$results"
  # The memory at each station's home, each home in a process of its own.
  for station in receiving grossing embedding microtomy verification caseassembly; do
    display "$bin/bench_scan" "$(pwd)/build-release" "$(pwd)" --home "$station" >>"$results"
  done
done
# Bulk scanning's screen: the overlay with 50,000 expected slides, the list of 10,000 verified.
display "$bin/bench_bulk" $quick >>"$results"

# The notes, figures for reading the rows (not goals), each once as the runs printed them.
grep '^NOTE ' "$results" | awk '!seen[$0]++ { sub(/^NOTE /, "  note: "); print }' || true
# Several lines of one measure: the best of each side counts.
grep '^BENCH ' "$results" | sed 's/^BENCH //' | awk -F'|' '
  { if (!($1 in p) || $2 < p[$1]) p[$1] = $2; if (!($1 in f) || $3 < f[$1]) f[$1] = $3;
    g[$1] = $4; u[$1] = $5; if (!($1 in seen)) { seen[$1] = 1; order[n++] = $1 } }
  END {
    passed = 0; failed = 0
    for (i = 0; i < n; i++) {
      k = order[i]; ratio = (f[k] > 0) ? p[k] / f[k] : 0
      ok = (ratio <= g[k]); if (ok) passed++; else failed++
      printf "%s: project %.2f %s, floor %.2f %s, ratio %.2f (goal %.2f)%s\n", k, p[k], u[k], f[k], u[k], ratio, g[k], ok ? "" : "  MISSED"
    }
    printf "%d passed, %d failed\n", passed, failed
    exit failed > 0
  }'
