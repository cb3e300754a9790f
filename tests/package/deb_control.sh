#!/usr/bin/env bash
# The package's control fields, its dependencies and its post-install step.
# Usage: deb_control.sh <scratch dir> <version> <home page> <postinst source>
set -uo pipefail
source "$(dirname "$0")/lib.sh"
out=$1 version=$2 homepage=$3 postinst=$4
deb=$(ls "$out"/tavrel_*.deb 2>/dev/null | head -n1)
[[ -n "$deb" ]] || { echo "no package in $out" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
check() { [[ "$(field "$1")" == "$2" ]] || fail "$1 is '$(field "$1")', expected '$2'"; }
check Package tavrel
check Version "$version"
check Architecture "$(dpkg --print-architecture)"
check Section net
check Priority optional
check Homepage "$homepage"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
[[ -n "$(field Description | sed -n 2p)" ]] || fail "no extended description"

# Qt and libseccomp (the raw-ICMP helper's filter) from dpkg-shlibdeps, with
# versions; the rest named by us (GIO's libglib2.0-0 among them: the program
# loads it only on demand).
depends=$(field Depends)
for dep in 'libqt6core6 (>= ' 'libqt6gui6 (>= ' 'libqt6widgets6 (>= ' 'libc6 (>= ' 'libseccomp2 (>= ' \
           libglib2.0-0 qt6-qpa-plugins fonts-liberation fonts-wine fonts-dejavu-core libcap2-bin; do
  grep -qF -- "$dep" <<<"$depends" || fail "Depends lacks '$dep': $depends"
done

# Qt's Wayland platform, for a native window on Wayland desktops.
grep -qF qt6-wayland <<<"$(field Recommends)" || fail "Recommends lacks qt6-wayland: $(field Recommends)"

# The shipped post-install script is the one the post-install test runs.
control=$(mktemp -d)
trap 'rm -rf "$control"' EXIT
dpkg-deb -e "$deb" "$control"
cmp -s "$control/postinst" "$postinst" || fail "packaged postinst differs from $postinst"
[[ -x "$control/postinst" ]] || fail "postinst is not executable"
for script in preinst prerm postrm; do
  [[ ! -e "$control/$script" ]] || fail "unexpected $script"
done

finish
