#!/usr/bin/env bash
# Installs the build into a scratch root (as a package would, prefix /usr)
# and checks that every file lands where freedesktop.org and Debian expect it.
# Usage: install_tree.sh <build dir> <scratch root> <app id>
set -uo pipefail
source "$(dirname "$0")/lib.sh"
build=$1 root=$2 id=$3

rm -rf "$root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null || { echo "install failed" >&2; exit 1; }

mapfile -t expect < <(install_tree_files "$id")

for f in "${expect[@]}"; do
  [[ -f "$root/$f" ]] || fail "missing $f"
done
# Nothing else: no test programs, no headers, no stray build files.
unexpected=$(cd "$root" && find . -type f -printf '%P\n' | sort |
             comm -23 - <(printf '%s\n' "${expect[@]}" | sort))
[[ -z "$unexpected" ]] || fail "unexpected files installed: $unexpected"

[[ -x "$root/usr/bin/tavrel" ]] || fail "usr/bin/tavrel is not executable"
[[ -x "$root/usr/libexec/tavrel/tavrel-icmp" ]] || fail "usr/libexec/tavrel/tavrel-icmp is not executable"
# The helper links no Qt and no C++ run-time: the C library and libseccomp.
libs=$(objdump -p "$root/usr/libexec/tavrel/tavrel-icmp" 2>/dev/null | awk '/NEEDED/ { print $2 }' | sort | xargs)
case "$libs" in
  "libc.so.6 libseccomp.so.2" | *asan* | *ubsan*) ;;
  *) fail "tavrel-icmp needs: $libs" ;;
esac
# The window's program needs no libseccomp.
objdump -p "$root/usr/bin/tavrel" | grep -q 'NEEDED.*libseccomp' && fail "tavrel links libseccomp"
# Never setuid or setgid; the capability comes from the post-install step.
setid=$(find "$root" -perm /6000 -printf '%P\n')
[[ -z "$setid" ]] || fail "setuid/setgid files: $setid"

# Each PNG holds the size its folder names.
need_tool file file
for size in "${icon_sizes[@]}"; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/tavrel.png"
  [[ -f "$png" ]] || continue
  file -b "$png" | grep -q "^PNG image data, $size x $size," ||
    fail "${size}x${size} icon is $(file -b "$png")"
done
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/tavrel.svg" || fail "tavrel.svg is no SVG"

finish
