#!/usr/bin/env bash
# lintian finds no errors in the package; its warnings are shown.
# Usage: deb_lintian.sh <scratch dir>
set -uo pipefail
source "$(dirname "$0")/lib.sh"
out=$1
need_tool lintian lintian
deb=$(ls "$out"/tavrel_*.deb 2>/dev/null | head -n1)
[[ -n "$deb" ]] || { echo "no package in $out" >&2; exit 1; }

lintian --fail-on error "$deb" >"$out/lintian.log" 2>&1
status=$?
grep -v 'running with root privileges' "$out/lintian.log"
[[ $status -eq 0 ]] || fail "lintian reports errors"
finish
