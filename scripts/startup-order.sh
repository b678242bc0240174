#!/usr/bin/env bash
# Writes cmake/startup-order.ld: the functions the application runs from its start to a station
# home, for the release link to place together at the front of the code. Without it they lie
# spread over the whole executable and a home keeps most of its code in memory, as the kernel maps
# the neighbours of each page it reads. Run it again after large changes to start-up code: names
# it no longer finds only fall back to the usual place.
# Needs valgrind and Xvfb. The road is bench_scan's (the one scripts/bench.sh measures), recorded
# by callgrind up to the moment the bench reads the memory at the station home.
# Usage: scripts/startup-order.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# The road runs in a build linked without an order: valgrind finds functions only in .text.
cmake --preset release >/dev/null
printf '/* Being written by scripts/startup-order.sh: no order. */\nSECTIONS { .text.startup_order : { *(.text.startup_order.none) } }\nINSERT BEFORE .text;\n' \
  >cmake/startup-order.ld
cmake --build --preset release --target bench_scan fake-backend quorvex_certs >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvex-order.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# The bench ends itself at the station home (QUORVEX_BENCH_END_AT_HOME), where it reads the memory.
xvfb-run -a -s "-screen 0 1280x800x24" scripts/test-env.sh env QT_QPA_PLATFORM=xcb QUORVEX_BENCH_END_AT_HOME=1 \
  valgrind --tool=callgrind --demangle=no --dump-instr=no --callgrind-out-file="$scratch/cg.%p" \
  build-release/bench/bench_scan "$(pwd)/build-release" "$(pwd)" >"$scratch/log" 2>&1 || true
dump=$(ls "$scratch"/cg.* 2>/dev/null | head -1)
[ -n "$dump" ] || { echo "startup-order: no profile was taken (see valgrind's log)" >&2; cat "$scratch/log" >&2; exit 1; }

python3 - "$dump" >"$scratch/order.ld" <<'PY'
import re, sys
names = {}
objects = {}
current = None
run = set()
for line in open(sys.argv[1], errors="replace"):
    m = re.match(r"(c?)(ob|fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
    if not m:
        continue
    table = objects if m.group(2) == "ob" else names
    if m.group(4):
        table[m.group(3)] = m.group(4)
    if m.group(1):
        continue
    if m.group(2) == "ob":
        current = objects.get(m.group(3), "")
    elif current.endswith("/bench_scan"):
        run.add(re.sub(r"'\d+$", "", names[m.group(3)]))
# Static constructors and main (.text.startup) first, then the rest by name. A part
# the compiler moved out of line (.cold) is in .text.unlikely.<name>; a complete constructor or
# destructor (C1, D1) is an alias of the base one (C2, D2), whose section it is.
sections = set()
for n in run:
    if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_.$]*", n):
        continue
    if n.endswith(".cold"):
        sections.add(".text.unlikely." + n[:-len(".cold")])
        continue
    sections.add(".text." + n)
    for whole, base in (("C1E", "C2E"), ("D1E", "D2E")):
        if whole in n:
            sections.add(".text." + n.replace(whole, base, 1))
sections = sorted(sections)
print("/* Written by scripts/startup-order.sh: the functions run from the start to a station home,")
print("   placed together before the rest of the code. %d sections. */" % len(sections))
print("SECTIONS\n{\n  .text.startup_order :\n  {\n    *(.text.startup .text.startup.*)\n    *(")
for n in sections:
    print("      " + n)
print("    )\n  }\n}\nINSERT BEFORE .text;")
PY
mv "$scratch/order.ld" cmake/startup-order.ld
echo "cmake/startup-order.ld: $(grep -c '^      \.text\.' cmake/startup-order.ld) sections"
