#!/bin/sh
# Compiler launcher: runs the compile through ccache (usage: ccache-launch.sh SOURCE_DIR ccache CXX ...).
# ccache hashes a unit's precompiled header, 100 to 250 MB, for every unit that uses it; with
# pch_external_checksum it hashes the small "<header>.gch.sum" beside it instead, which this
# launcher writes once, right after it builds the precompiled header.
base=$1
shift
out=
prev=
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
# BASEDIR and NOHASHDIR let a fresh clone in another folder reuse the cache (with -g the build
# folder would otherwise be part of every key; a reused object's debug information names the first
# clone's folder).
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
