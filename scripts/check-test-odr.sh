#!/usr/bin/env bash
# Tests that share an executable share one namespace: two test sources that both define, say, a
# global `struct Fixture` with inline members get one of the two definitions at link time, silently.
# Lists every symbol with external linkage that is defined in two or more test objects and whose
# definition sits in a test source itself (not in a header, where sharing is the point); fails if
# there is any. Put such helpers in an anonymous namespace.
#
#   scripts/check-test-odr.sh LIST   LIST: a file naming the test objects, one per line
set -euo pipefail
list=${1:?usage: $0 OBJECT-LIST}

objects=()
while IFS= read -r object; do
  case "$object" in */tst_*.cpp.o | */fuzz_*.cpp.o) objects+=("$object") ;; esac
done <"$list"
[ ${#objects[@]} -gt 0 ] || { echo "no test objects in $list" >&2; exit 1; }
for object in "${objects[@]}"; do
  [ -f "$object" ] || { echo "missing $object (build the tests first)" >&2; exit 1; }
done

defs=$(mktemp -d)
trap 'rm -rf "$defs"' EXIT
# Per object, one line per definition: symbol, tab, the object's source, tab, the definition's file.
# shellcheck disable=SC2016
printf '%s\0' "${objects[@]}" | xargs -0 -P "$(nproc)" -I{} sh -c '
  source=$(basename "${1%.o}")
  nm -C -l --defined-only "$1" | awk -F"\t" -v src="$source" "
    { split(\$1, f, \" \"); type = f[2]; if (type !~ /^[A-Zuvw]\$/ || type == \"A\") next
      name = substr(\$1, length(f[1]) + length(type) + 3)
      file = \$2; sub(/:[0-9]+\$/, \"\", file)
      printf \"%s\t%s\t%s\n\", name, src, file }" >"$2/$source"' sh {} "$defs"

# Q_DECLARE_METATYPE of one library type in two sources expands to the same specialisation.
cat "$defs"/* | awk -F'\t' '
  $1 ~ /^QMetaTypeId<.*>::qt_metatype_id\(\)$/ { next }
  { if (!(($1, $2) in seen)) { seen[$1, $2] = 1; n[$1]++; where[$1] = where[$1] " " $2 }
    own = $2; sub(/\.cpp$/, "", own); n3 = split($3, parts, "/")
    if (parts[n3] == own ".cpp" || parts[n3] == own ".moc") local[$1] = 1 }
  END { bad = 0
        for (s in n) if (n[s] > 1 && (s in local)) { printf "%s defined in%s\n", s, where[s] | "sort"; bad++ }
        close("sort")
        if (bad) { printf "%d symbol(s) defined in more than one test source: put them in an anonymous namespace\n", bad; exit 1 } }'
