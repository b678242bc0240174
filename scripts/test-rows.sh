#!/usr/bin/env bash
# Runs one share of a long data-driven test: `test-rows.sh EXE TEST SELECTOR...` where a selector
# is a test function, run whole, or FUNCTION#K/N, the K-th of N runs of neighbouring rows of that
# function (the rows as the test lists them now, so a row added later still runs in one share).
# Every selector goes to one process of the test, as Qt Test's FUNCTION:TAG arguments.
set -euo pipefail
exe=$1 test=$2
shift 2
tags=$("$exe" "$test" -datatags)
args=()
for selector in "$@"; do
  if [[ "$selector" != *"#"* ]]; then
    args+=("$selector")
    continue
  fi
  function=${selector%%#*}
  share=${selector#*#}
  k=${share%/*} n=${share#*/}
  # -datatags prints "Class function tag" for each row.
  mapfile -t rows < <(awk -v f="$function" '$2 == f && NF > 2 { sub(/^[^ ]+ [^ ]+ /, ""); print }' <<<"$tags")
  count=${#rows[@]}
  if [ "$count" -eq 0 ] || [ "$k" -lt 1 ] || [ "$k" -gt "$n" ]; then
    echo "test-rows: no rows for $selector" >&2
    exit 2
  fi
  for ((i = (k - 1) * count / n; i < k * count / n; i++)); do
    args+=("$function:${rows[i]}")
  done
done
exec "$exe" "$test" "${args[@]}"
