#!/bin/sh
# Compiler launcher (usage: ccache-launch.sh SOURCE_DIR HUGEPAGES_LIBRARY|- [ccache] CXX ...): runs the
# compile, through ccache when it is given.
# ccache hashes a unit's precompiled header, 100 to 250 MB, for every unit that uses it; with
# pch_external_checksum it hashes the small "<header>.gch.sum" beside it instead, which this
# launcher writes once, right after it builds the precompiled header.
base=$1
hugepages=$2
shift 2
out=
prev=
depend=1
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  # rcc's output names each resource file by its absolute path, in comments: only the
  # preprocessor's output is the same in every clone.
  case $arg in */qrc_*.cpp) depend= ;; esac
  prev=$arg
done
# The compiler's heap and precompiled header on huge pages (cmake/compiler-hugepages.cpp).
if [ "$hugepages" != - ] && [ -f "$hugepages" ]; then
  LD_PRELOAD="$hugepages${LD_PRELOAD:+ $LD_PRELOAD}"
  export LD_PRELOAD
fi
# BASEDIR and NOHASHDIR let a fresh clone in another folder reuse the cache (with -g the build
# folder would otherwise be part of every key; a reused object's debug information names the first
# clone's folder). In depend mode a miss runs the compiler alone and hashes the headers its -MD
# list names, instead of running the preprocessor first to hash its output.
if [ -n "$depend" ]; then
  CCACHE_DEPEND=1
  export CCACHE_DEPEND
fi
CCACHE_BASEDIR=$base CCACHE_NOHASHDIR=1 CCACHE_PCH_EXTSUM=1 \
  CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime \
  "$@"
status=$?
case $out in
  *.gch)
    rm -f "$out.sum"
    if [ "$status" -eq 0 ]; then
      sha1sum <"$out" >"$out.sum.tmp" && mv "$out.sum.tmp" "$out.sum"
    fi
    ;;
esac
exit "$status"
