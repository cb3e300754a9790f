#!/usr/bin/env bash
# Builds the Debian package from this build tree into a scratch folder.
# Usage: deb_build.sh <build dir> <scratch dir>
set -uo pipefail
source "$(dirname "$0")/lib.sh"
build=$1 out=$2
need_tool dpkg-shlibdeps dpkg-dev

rm -rf "$out"
mkdir -p "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; exit 1; }
ls "$out"/tavrel_*.deb
