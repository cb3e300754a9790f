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

mapfile -t expect < <(install_tree_files "$id")
diffs=$(diff <(printf '%s\n' "${expect[@]}" | sort) <(printf '%s\n' "$files"))
[[ -z "$diffs" ]] || fail "file list differs (< expected, > packaged): $diffs"

while read -r mode owner _ _ _ path; do
  [[ "$owner" == root/root ]] || fail "$path owned by $owner"
  case "$path" in
    */) [[ "$mode" == drwxr-xr-x ]] || fail "$path has mode $mode" ;;
    ./usr/bin/tavrel | ./usr/libexec/tavrel/tavrel-icmp)
      [[ "$mode" == -rwxr-xr-x ]] || fail "$path has mode $mode" ;;
    *) [[ "$mode" == -rw-r--r-- ]] || fail "$path has mode $mode" ;;
  esac
done <<<"$listing"

finish
