#!/usr/bin/env bash
# The package's post-install step, run as dpkg runs it for an install into a
# scratch root (DPKG_ROOT): it gives the raw-ICMP helper cap_net_raw, and
# nothing else any capability, never setuid, and leaves it quietly alone
# where that cannot be done.
# Usage: postinst.sh <postinst> <scratch dir>
set -uo pipefail
source "$(dirname "$0")/lib.sh"
postinst=$1 scratch=$2
[[ $(id -u) -eq 0 ]] || skip "setting file capabilities needs root"
need_tool setcap libcap2-bin
need_tool getcap libcap2-bin
need_tool unshare util-linux

helper=usr/libexec/tavrel/tavrel-icmp
# Stand-ins for the program and its helper in <root>.
make_root() {
  rm -rf "$1"
  mkdir -p "$1/usr/bin" "$1/usr/libexec/tavrel"
  cp /bin/true "$1/usr/bin/tavrel"
  cp /bin/true "$1/$helper"
  chmod 755 "$1/usr/bin/tavrel" "$1/$helper"
}
# Runs the step like dpkg: <root> <action...>; its output goes to $root.log.
run_step() {
  local root=$1; shift
  DPKG_ROOT="$root" sh "$postinst" "$@" >"$root.log" 2>&1
}
caps() { getcap "$1/$helper" | sed 's/^[^ ]* //'; }
not_setid() {
  [[ -z "$(find "$1/usr" -perm /6000)" ]] || fail "$2: a file became setuid/setgid"
}

# configure on a file system that holds capabilities.
root="$scratch/capable"
make_root "$root"
run_step "$root" configure || fail "configure: exit $? ($(cat "$root.log"))"
[[ "$(caps "$root")" == cap_net_raw=ep ]] || fail "configure: capabilities '$(caps "$root")'"
others=$(getcap -r "$root/usr" | grep -v "^$root/$helper ")
[[ -z "$others" ]] || fail "configure: capabilities beyond the helper: $others"
not_setid "$root" configure
[[ ! -s "$root.log" ]] || fail "configure: output $(cat "$root.log")"
"$root/$helper" || fail "configure: helper no longer runs"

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
  h="$1/usr/libexec/tavrel/tavrel-icmp"
  mkdir -p "$1/usr/libexec/tavrel" && cp /bin/true "$h" && chmod 755 "$h"
  setcap cap_net_raw+ep "$h" 2>/dev/null && exit 91
  DPKG_ROOT="$1" sh "$2" configure > "$1.log" 2>&1 || exit 92
  [ -z "$(getcap "$h")" ] || exit 93
  [ -z "$(find "$h" -perm /6000)" ] || exit 94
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
