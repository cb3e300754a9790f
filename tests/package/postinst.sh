#!/usr/bin/env bash
# The package's post-install step, run as dpkg runs it for an install into a
# scratch root (DPKG_ROOT): it gives the program cap_net_raw, never setuid,
# and leaves it quietly alone where that cannot be done.
# Usage: postinst.sh <postinst> <scratch dir>
set -uo pipefail
source "$(dirname "$0")/lib.sh"
postinst=$1 scratch=$2
[[ $(id -u) -eq 0 ]] || skip "setting file capabilities needs root"
need_tool setcap libcap2-bin
need_tool getcap libcap2-bin
need_tool unshare util-linux

# A stand-in program in <root>/usr/bin/tavrel.
make_root() {
  rm -rf "$1"
  mkdir -p "$1/usr/bin"
  cp /bin/true "$1/usr/bin/tavrel"
  chmod 755 "$1/usr/bin/tavrel"
}
# Runs the step like dpkg: <root> <action...>; its output goes to $root.log.
run_step() {
  local root=$1; shift
  DPKG_ROOT="$root" sh "$postinst" "$@" >"$root.log" 2>&1
}
caps() { getcap "$1/usr/bin/tavrel" | sed 's/^[^ ]* //'; }
not_setid() {
  [[ -z "$(find "$1/usr/bin/tavrel" -perm /6000)" ]] || fail "$2: program became setuid/setgid"
}

# configure on a file system that holds capabilities.
root="$scratch/capable"
make_root "$root"
run_step "$root" configure || fail "configure: exit $? ($(cat "$root.log"))"
[[ "$(caps "$root")" == cap_net_raw=ep ]] || fail "configure: capabilities '$(caps "$root")'"
not_setid "$root" configure
[[ ! -s "$root.log" ]] || fail "configure: output $(cat "$root.log")"
"$root/usr/bin/tavrel" || fail "configure: program no longer runs"

# Other actions (abort-upgrade, ...) leave the file alone.
root="$scratch/other-action"
make_root "$root"
run_step "$root" abort-upgrade 1.3 || fail "abort-upgrade: exit $?"
[[ -z "$(caps "$root")" ]] || fail "abort-upgrade: capabilities '$(caps "$root")'"

# A file system that cannot hold capabilities (ramfs, in a private mount
# namespace): the step succeeds quietly and the file stays as it was.
root="$scratch/no-xattr"
mkdir -p "$root"
unshare --mount --propagation private sh -c '
  mount -t ramfs none "$1" || exit 90
  mkdir -p "$1/usr/bin" && cp /bin/true "$1/usr/bin/tavrel" && chmod 755 "$1/usr/bin/tavrel"
  setcap cap_net_raw+ep "$1/usr/bin/tavrel" 2>/dev/null && exit 91
  DPKG_ROOT="$1" sh "$2" configure > "$1.log" 2>&1 || exit 92
  [ -z "$(getcap "$1/usr/bin/tavrel")" ] || exit 93
  [ -z "$(find "$1/usr/bin/tavrel" -perm /6000)" ] || exit 94
  [ ! -s "$1.log" ] || exit 95
  ' sh "$root" "$postinst"
case $? in
  0) ;;
  90) echo "note: ramfs not available; case skipped" ;;
  91) echo "note: ramfs holds capabilities here; case skipped" ;;
  92) fail "no-xattr: configure failed ($(cat "$root.log"))" ;;
  93) fail "no-xattr: capability set" ;;
  94) fail "no-xattr: program became setuid/setgid" ;;
  95) fail "no-xattr: output $(cat "$root.log")" ;;
  *) fail "no-xattr: unexpected status" ;;
esac

# No setcap on the system: quietly nothing.
root="$scratch/no-setcap"
make_root "$root"
DPKG_ROOT="$root" PATH=/nonexistent /bin/sh "$postinst" configure >"$root.log" 2>&1 ||
  fail "no-setcap: exit $?"
[[ -z "$(caps "$root")" ]] || fail "no-setcap: capabilities '$(caps "$root")'"
not_setid "$root" no-setcap
[[ ! -s "$root.log" ]] || fail "no-setcap: output $(cat "$root.log")"

finish
