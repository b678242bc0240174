#!/usr/bin/env bash
# Every header with Q_OBJECT, Q_GADGET or Q_NAMESPACE that has a source beside it (X.h, X.cpp)
# gets its moc output compiled inside that source: X.cpp ends with #include "moc_X.cpp". Left to
# itself, AUTOMOC puts the moc output of all such headers of a target into one generated file that
# recompiles whole whenever any one of them changes.
#
#   scripts/moc-includes.sh --check   lists the sources that lack their include; fails if any do
#   scripts/moc-includes.sh --fix     appends the missing includes
#
# Run --fix after a merge that brings new classes; the test command runs --check.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in
  --check | --fix) ;;
  *) echo "usage: $0 --check | --fix" >&2; exit 2 ;;
esac

list_headers() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard -- 'src/*.h' 'tools/*.h' 'tests/support/*.h'
  else
    find src tools tests/support -name '*.h' -print0
  fi
}

# Headers with moc work that have a source beside them.
headers=()
while IFS= read -r header; do
  [ -f "${header%.h}.cpp" ] && headers+=("$header")
done < <(list_headers | xargs -0 grep -lE '^[[:space:]]*(Q_OBJECT|Q_GADGET|Q_NAMESPACE)\b' || true)
# Two such headers of one name (view/a/Popup.h, view/b/Popup.h) would both claim moc_Popup.cpp:
# those stay with AUTOMOC's shared file.
declare -A seen=() shared=()
for header in "${headers[@]}"; do
  name=${header##*/}
  [ -n "${seen[$name]:-}" ] && shared[$name]=1
  seen[$name]=1
done

# Each source and the include it needs; one awk over all of them names those without it (the test
# command runs this check: a few processes rather than several per class).
sources=()
wanted=()
for header in "${headers[@]}"; do
  name=${header##*/}
  [ -n "${shared[$name]:-}" ] && continue
  sources+=("${header%.h}.cpp")
  wanted+=("${header%.h}.cpp"$'\t'"#include \"moc_${name%.h}.cpp\"")
done
lacking=()
if [ ${#sources[@]} -gt 0 ]; then
  while IFS= read -r source; do
    lacking+=("$source")
  done < <(printf '%s\n' "${wanted[@]}" | awk '
    FILENAME == "-" { tab = index($0, "\t"); want[substr($0, 1, tab - 1)] = substr($0, tab + 1); next }
    $0 == want[FILENAME] { found[FILENAME] = 1 }
    END { for (source in want) if (!(source in found)) print source }' - "${sources[@]}" | sort)
fi

missing=0
for source in "${lacking[@]}"; do
  header=${source%.cpp}.h
  include="#include \"moc_$(basename "${header%.h}").cpp\""
  if [ "$mode" = --fix ]; then
    # One blank line before the include, and a final newline even when the source lacked one.
    [ -z "$(tail -c1 "$source")" ] || echo >>"$source"
    printf '\n%s\n' "$include" >>"$source"
    echo "added $include to $source"
  else
    echo "$source: missing $include"
    missing=$((missing + 1))
  fi
done

if [ "$missing" -gt 0 ]; then
  echo "$missing source(s) without their moc include: run $0 --fix" >&2
  exit 1
fi
