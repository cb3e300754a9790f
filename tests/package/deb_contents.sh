#!/usr/bin/env bash
# The package's files: exactly the install tree under /usr, owned by root,
# with the usual modes and nothing setuid.
# Usage: deb_contents.sh <scratch dir> <app id>
set -uo pipefail
source "$(dirname "$0")/lib.sh"
out=$1 id=$2
deb=$(ls "$out"/tavrel_*.deb 2>/dev/null | head -n1)
[[ -n "$deb" ]] || { echo "no package in $out" >&2; exit 1; }

listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing" | sort)

expect=(
  usr/bin/tavrel
  "usr/share/applications/$id.desktop"
  "usr/share/metainfo/$id.metainfo.xml"
  usr/share/man/man1/tavrel.1.gz
  usr/share/icons/hicolor/scalable/apps/tavrel.svg
  usr/share/doc/tavrel/copyright
  usr/share/doc/tavrel/changelog.gz
  usr/share/doc/tavrel/examples/tavrel-ip.conf
)
for size in 16 22 24 32 48 64 128 256; do
  expect+=("usr/share/icons/hicolor/${size}x${size}/apps/tavrel.png")
done
diffs=$(diff <(printf '%s\n' "${expect[@]}" | sort) <(printf '%s\n' "$files"))
[[ -z "$diffs" ]] || fail "file list differs (< expected, > packaged): $diffs"

while read -r mode owner _ _ _ path; do
  [[ "$owner" == root/root ]] || fail "$path owned by $owner"
  case "$path" in
    */) [[ "$mode" == drwxr-xr-x ]] || fail "$path has mode $mode" ;;
    ./usr/bin/tavrel) [[ "$mode" == -rwxr-xr-x ]] || fail "$path has mode $mode" ;;
    *) [[ "$mode" == -rw-r--r-- ]] || fail "$path has mode $mode" ;;
  esac
done <<<"$listing"

finish
