#!/usr/bin/env bash
# Tests that share an executable share one namespace: two test sources that both define, say, a
# global `struct Fixture` with inline members get one of the two definitions at link time, silently.
# Lists every symbol with external linkage that is defined in two or more test objects and whose
# definition sits in a test source itself (not in a header, where sharing is the point), with where
# it sits; fails if there is any. Put such helpers in an anonymous namespace.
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
mkdir -p "$defs/objects"
# Per object, one line per definition: mangled symbol, tab, the object's source, tab, where the
# definition sits (file:line, from its debug information; nm -l). In a relocatable object every
# section starts at address 0, and nm's look-ups slow down with the object's size: a large object
# is first linked on its own (the names it lacks left unresolved), which nm reads ten times faster,
# and its defined symbols with external linkage come from its symbol table.
# shellcheck disable=SC2016
printf '%s\0' "${objects[@]}" | xargs -0 -P "$(nproc)" -I{} sh -c '
  source=$(basename "${1%.o}")
  image=$2/$source.image
  if [ "$(stat -c %s "$1")" -gt 4000000 ] && command -v ld.lld >/dev/null &&
    ld.lld --unresolved-symbols=ignore-all -e 0 -o "$image" "$1" 2>/dev/null; then
    { readelf -sW "$1" | awk "\$5 ~ /^(GLOBAL|WEAK|UNIQUE)\$/ && \$7 != \"UND\" && \$7 != \"ABS\" && \$4 != \"IFUNC\" && NF >= 8 { print \"S\t\" \$8 }"
      nm -l --defined-only "$image" | awk -F"\t" "NF > 1 { split(\$1, f, \" \"); print \"L\t\" f[3] \"\t\" \$2 }"; } |
      awk -F"\t" -v src="$source" "
        \$1 == \"S\" { defined[\$2] = 1; next }
        \$2 in defined { print \$2 \"\t\" src \"\t\" \$3; found[\$2] = 1 }
        END { for (s in defined) if (!(s in found)) print s \"\t\" src \"\t\" }" >"$2/$source"
    rm -f "$image"
  else
    nm -l --defined-only "$1" | awk -F"\t" -v src="$source" "
      { split(\$1, f, \" \"); if (f[2] !~ /^[A-Zuvw]\$/ || f[2] == \"A\") next; print f[3] \"\t\" src \"\t\" \$2 }" >"$2/$source"
  fi' sh {} "$defs/objects"

# Demangled once for all objects; then, per name: the sources defining it, and whether one of them
# defines it in its own file (the source or its moc output). Q_DECLARE_METATYPE of one library
# type in two sources expands to the same specialisation, and to the same guard variable in it.
cat "$defs"/objects/* | cut -f1 | sort -u >"$defs/mangled"
c++filt <"$defs/mangled" | paste "$defs/mangled" - >"$defs/names"
awk -F'\t' '
  FILENAME ~ /\/names$/ { name[$1] = $2; next }
  { s = name[$1]
    if (s ~ /^QMetaTypeId<.*>::qt_metatype_id\(\)(::metatype_id)?$/) next
    # A sanitizer hook is a plain C function: two in one executable fail to link, never merge.
    if (s ~ /^__(asan|lsan|ubsan)_default_(options|suppressions)$/) next
    if (!((s, $2) in seen)) { seen[s, $2] = 1; n[s]++; where[s] = where[s] " " $2 }
    own = $2; sub(/\.cpp$/, "", own); file = $3; sub(/:[0-9]+$/, "", file); n3 = split(file, parts, "/")
    if (parts[n3] == own ".cpp" || parts[n3] == own ".moc") { local[s] = 1; if (!((s, $3) in at)) { at[s, $3] = 1; lines[s] = lines[s] " " $3 } } }
  END { bad = 0
        for (s in n) if (n[s] > 1 && (s in local)) { printf "%s defined in%s (at%s)\n", s, where[s], lines[s] | "sort"; bad++ }
        close("sort")
        if (bad) { printf "%d symbol(s) defined in more than one test source: put them in an anonymous namespace\n", bad; exit 1 } }' \
  "$defs/names" "$defs"/objects/*
