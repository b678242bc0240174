#!/usr/bin/env bash
# Writes cmake/startup-order.ld: the functions the application runs from its start to each
# station's home, for the release link to place together at the front of the code. Without it they
# lie spread over the whole executable and a home keeps most of its code in memory, as the kernel
# maps the neighbours of each page it reads. Functions every home runs come first, then those of
# fewer homes, each home's own last and together, so a home reads only its own part of the front.
# Run it again after large changes to start-up code: names it no longer finds only fall back to
# the usual place.
# Needs valgrind and Xvfb. The roads are bench_scan's to each home (the ones scripts/bench.sh
# measures), recorded by callgrind up to the moment the bench reads the memory at the home.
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
# The six roads run side by side, each in its own process and display.
stations="embedding grossing receiving microtomy verification caseassembly"
for station in $stations; do
  xvfb-run -a -s "-screen 0 1280x800x24" scripts/test-env.sh env QT_QPA_PLATFORM=xcb QUORVEX_BENCH_END_AT_HOME=1 \
    valgrind --tool=callgrind --demangle=no --dump-instr=no --callgrind-out-file="$scratch/cg.$station" \
    build-release/bench/bench_scan "$(pwd)/build-release" "$(pwd)" --home "$station" >"$scratch/log.$station" 2>&1 &
done
wait || true
for station in $stations; do
  [ -s "$scratch/cg.$station" ] || { echo "startup-order: no profile of the $station road (see valgrind's log)" >&2; cat "$scratch/log.$station" >&2; exit 1; }
done

python3 - "$scratch"/cg.* >"$scratch/order.ld" <<'PY'
import re, sys

def functions_run(dump):
    names = {}
    objects = {}
    current = None
    run = set()
    for line in open(dump, errors="replace"):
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
    return run

# Each section with the homes that run it. A part the compiler moved out of line (.cold) is in
# .text.unlikely.<name>; a complete constructor or destructor (C1, D1) is an alias of the base one
# (C2, D2), whose section it is.
homes = {}
for index, dump in enumerate(sys.argv[1:]):
    for n in functions_run(dump):
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_.$]*", n):
            continue
        found = []
        if n.endswith(".cold"):
            found.append(".text.unlikely." + n[:-len(".cold")])
        else:
            found.append(".text." + n)
            for whole, base in (("C1E", "C2E"), ("D1E", "D2E")):
                if whole in n:
                    found.append(".text." + n.replace(whole, base, 1))
        for section in found:
            homes.setdefault(section, set()).add(index)
# Static constructors and main (.text.startup) first, then the functions of every home, then those
# of fewer and fewer: a home's own functions end up together at the back. One input list per group,
# as the linker keeps the order of lists but places one list's sections in the order it reads them.
stations = [re.sub(r".*/cg\.", "", d) for d in sys.argv[1:]]
groups = {}
for section, used in homes.items():
    groups.setdefault(tuple(sorted(used)), []).append(section)
print("/* Written by scripts/startup-order.sh: the functions run from the start to each station home,")
print("   placed together before the rest of the code. %d sections. */" % len(homes))
print("SECTIONS\n{\n  .text.startup_order :\n  {\n    *(.text.startup .text.startup.*)")
for used in sorted(groups, key=lambda g: (-len(g), g)):
    print("    /* %s */" % ", ".join(stations[i] for i in used))
    print("    *(")
    for n in sorted(groups[used]):
        print("      " + n)
    print("    )")
print("  }\n}\nINSERT BEFORE .text;")
PY
mv "$scratch/order.ld" cmake/startup-order.ld
echo "cmake/startup-order.ld: $(grep -c '^      \.text\.' cmake/startup-order.ld) sections"
