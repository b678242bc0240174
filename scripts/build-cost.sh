#!/usr/bin/env bash
# What a cold build costs: builds the default preset in a scratch folder (ccache off, every core)
# and prints its CPU seconds (user + system of every compile and link, read from each compiler
# process's own resource usage, so builds of others on a shared machine do not count), its wall
# time, the ten costliest translation units and targets, an incremental rebuild after touching one
# state holder's header, and the ccache hit rate of a second fresh clone built after a first (with
# the sources it missed, if any).
#
#   scripts/build-cost.sh [--rev REV] [--jobs N] [--touch PATH] [--no-cache-check | --cache-only] [--keep]
#
# --cache-only skips the measured cold build and the incremental one: only the two clones are built.
#
# Without --rev it builds the files of this checkout as they are (uncommitted changes included);
# with --rev it builds a fresh clone of that commit. Scratch folders go under $BUILD_COST_DIR
# (default: $TMPDIR or /tmp) and are removed at the end unless --keep is given.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

rev=""
jobs=$(nproc)
touch_path="src/view/grossing_module/grossing/bloc/GrossingBloc.h"
cache_check=1
cold=1
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --rev) rev=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --touch) touch_path=$2; shift 2 ;;
    --no-cache-check) cache_check=0; shift ;;
    --cache-only) cold=0; shift ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--rev REV] [--jobs N] [--touch PATH] [--no-cache-check | --cache-only] [--keep]" >&2; exit 2 ;;
  esac
done

scratch=$(mktemp -d "${BUILD_COST_DIR:-${TMPDIR:-/tmp}}/build-cost.XXXXXX")
if [ "$keep" -eq 0 ]; then trap 'rm -rf "$scratch"' EXIT; fi
log() { echo "build-cost: $*" >&2; }

# A fresh copy of the tree to build: a clone of --rev, or this checkout's files (tracked and
# untracked, minus what git ignores).
make_tree() {
  local dest=$1
  if [ -n "$rev" ]; then
    git clone -q "$repo" "$dest"
    git -C "$dest" checkout -q "$rev"
  else
    mkdir -p "$dest"
    (cd "$repo" && git ls-files -z --cached --others --exclude-standard |
      tar --null -T - --ignore-failed-read -cf -) 2>/dev/null | tar -xf - -C "$dest"
  fi
}

# Runs a command under GNU time; prints "wall user sys" of it and every process it waited for.
timed() {
  local out=$1; shift
  /usr/bin/time -f '%e %U %S' -o "$out" "$@"
}

sum_log() { awk '{ u += $2; s += $3 } END { printf "%.0f %.0f %.0f %d\n", u + s, u, s, NR }' "$1"; }

log "scratch folder $scratch, $jobs jobs"
if [ "$cold" -eq 1 ]; then
  # The compiler the measured build uses: runs the real one and appends its user and system CPU
  # seconds and output file to $BUILD_COST_LOG (one write per line, so parallel jobs do not mix).
  real_cxx=$(command -v "${CXX:-g++}")
  mkdir -p "$scratch/bin"
  cat >"$scratch/bin/cputime.c" <<'EOF'
  #include <errno.h>
  #include <fcntl.h>
  #include <stdio.h>
  #include <stdlib.h>
  #include <string.h>
  #include <sys/resource.h>
  #include <sys/wait.h>
  #include <unistd.h>
  int main(int argc, char** argv)
  {
      argv[0] = REAL_CXX;
      pid_t pid = fork();
      if (pid < 0) return 127;
      if (pid == 0) {
          execv(REAL_CXX, argv);
          _exit(127);
      }
      int status = 0;
      struct rusage ru;
      while (wait4(pid, &status, 0, &ru) < 0)
          if (errno != EINTR) return 127;
      const char* path = getenv("BUILD_COST_LOG");
      if (path) {
          const char* out = "?";
          const char* kind = "link";
          for (int i = 1; i < argc; ++i) {
              if (strcmp(argv[i], "-o") == 0 && i + 1 < argc) out = argv[i + 1];
              if (strcmp(argv[i], "-c") == 0) kind = "compile";
          }
          size_t n = strlen(out);
          if (n > 4 && strcmp(out + n - 4, ".gch") == 0) kind = "pch";
          char line[8192];
          int len = snprintf(line, sizeof line, "%s %.3f %.3f %s\n", kind,
                             ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6,
                             ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6, out);
          int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
          if (fd >= 0 && len > 0) {
              if (write(fd, line, (size_t)len) < 0) {}
              close(fd);
          }
      }
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
EOF
  cc -O2 -DREAL_CXX="\"$real_cxx\"" -o "$scratch/bin/g++" "$scratch/bin/cputime.c"

  src="$scratch/cold"
  make_tree "$src"
  cd "$src"
  export CCACHE_DISABLE=1
  timed "$scratch/configure.time" cmake --preset default -DCMAKE_CXX_COMPILER="$scratch/bin/g++" >"$scratch/configure.log"
  export BUILD_COST_LOG="$scratch/cold.log"
  : >"$BUILD_COST_LOG"
  log "cold build (ccache off)"
  timed "$scratch/build.time" cmake --build --preset default -j "$jobs" >"$scratch/build.log" ||
    { tail -40 "$scratch/build.log"; exit 1; }

  read -r cfg_wall _ <"$scratch/configure.time"
  read -r wall tree_user tree_sys <"$scratch/build.time"
  read -r cpu user sys steps <<<"$(sum_log "$BUILD_COST_LOG")"
  echo "== cold build of ${rev:-this checkout} ($(git -C "$repo" rev-parse --short HEAD) tree at $repo), default preset, ccache off, -j $jobs"
  echo "configure: ${cfg_wall} s wall"
  echo "build: ${wall} s wall; CPU of every compile and link: ${cpu} s (user ${user}, system ${sys}) in ${steps} steps"
  awk -v tu="$tree_user" -v ts="$tree_sys" 'BEGIN { printf "whole build (moc, rcc, archiver and launchers too): %.0f s CPU\n", tu + ts }'
  awk '{ c[$1] += $2 + $3; n[$1]++ } END { for (k in c) printf "  %-8s %5d steps %8.0f s CPU\n", k, n[k], c[k] }' "$BUILD_COST_LOG" | sort -k4 -rn
  # The lists end with awk, which reads its input to the end: head would close the pipe early and
  # stop the script under pipefail.
  echo "ten costliest translation units (CPU s, target, source):"
  awk '$1 != "link" {
         t = $4; target = "?"; file = t
         if (match(t, /[^\/]*\.dir\//)) { target = substr(t, RSTART, RLENGTH - 5); file = substr(t, RSTART + RLENGTH) }
         sub(/\.o$/, "", file)
         printf "%8.1f  %-34s %s\n", $2 + $3, target, file }' "$BUILD_COST_LOG" | sort -rn | awk 'NR <= 10'
  echo "ten costliest targets (CPU s: all, compile, link; translation units; target):"
  awk '{ t = $4; target = t
         if ($1 == "link") { n = split(t, p, "/"); target = p[n] }
         else if (match(t, /[^\/]*\.dir\//)) target = substr(t, RSTART, RLENGTH - 5)
         all[target] += $2 + $3
         if ($1 == "link") l[target] += $2 + $3; else { c[target] += $2 + $3; u[target]++ } }
       END { for (k in all) printf "%8.0f %8.0f %6.0f %5d  %s\n", all[k], c[k], l[k], u[k], k }' "$BUILD_COST_LOG" |
    sort -rn | awk 'NR <= 10'

  if [ -f "$touch_path" ]; then
    export BUILD_COST_LOG="$scratch/incremental.log"
    : >"$BUILD_COST_LOG"
    touch "$touch_path"
    timed "$scratch/incremental.time" cmake --build --preset default -j "$jobs" >"$scratch/incremental.log.txt"
    read -r iwall _ <"$scratch/incremental.time"
    read -r icpu _ _ _ <<<"$(sum_log "$BUILD_COST_LOG")"
    icomp=$(grep -c '^compile' "$BUILD_COST_LOG" || true)
    ilink=$(grep -c '^link' "$BUILD_COST_LOG" || true)
    echo "incremental after touching $touch_path: ${iwall} s wall, ${icpu} s CPU, $icomp compiles, $ilink links"
  else
    log "no $touch_path in this tree: incremental step skipped"
  fi
  unset BUILD_COST_LOG
  cd "$scratch"
  [ "$keep" -eq 1 ] || rm -rf "$src"
fi

if [ "$cache_check" -eq 1 ]; then
  # Two fresh clones in different folders, one after the other, sharing a cache that starts
  # empty; the second one's hits are what a developer's new clone (or CI with a kept cache) gets.
  unset CCACHE_DISABLE
  export CCACHE_DIR="$scratch/ccache"
  for clone in clone-a clone-b; do
    make_tree "$scratch/$clone"
    cd "$scratch/$clone"
    ccache -z >/dev/null
    log "$clone with ccache"
    cmake --preset default >/dev/null
    CCACHE_LOGFILE="$scratch/$clone.ccache.log" timed "$scratch/$clone.time" \
      cmake --build --preset default -j "$jobs" >"$scratch/$clone.log" || { tail -40 "$scratch/$clone.log"; exit 1; }
    read -r cwall cuser csys <"$scratch/$clone.time"
    ccache --print-stats | awk -v name="$clone" -v w="$cwall" -v u="$cuser" -v s="$csys" '
      { v[$1] = $2 }
      END { hit = v["direct_cache_hit"] + v["preprocessed_cache_hit"]; all = hit + v["cache_miss"]
            printf "%s with ccache: %s s wall, %.0f s CPU (whole build); ccache hits %d of %d (%.0f %%)\n",
                   name, w, u + s, hit, all, all ? 100 * hit / all : 0 }'
    if [ "$clone" = clone-b ]; then
      # ccache's log names each run's source, then its result, both under the compiler's pid.
      awk '{ pid = $2 }
           / Source file: / { line = $0; sub(/.* Source file: /, "", line); source[pid] = line }
           / Result: cache_miss$/ { print "  missed: " source[pid] }' "$scratch/$clone.ccache.log" |
        sort | awk 'NR <= 20'
    fi
    cd "$scratch"
    [ "$keep" -eq 1 ] || rm -rf "$scratch/$clone"
  done
fi
