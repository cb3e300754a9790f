#!/usr/bin/env bash
# A program file with cap_net_raw (as the package installs it), started by a
# normal user: the program keeps its raw ICMP sockets but no capability, so
# nothing it loads later (Qt plugins from user-named paths) runs privileged.
# Usage: privileges.sh <probe> <tavrel> <scratch dir>
set -uo pipefail
source "$(dirname "$0")/lib.sh"
probe=$1 program=$2 scratch=$3
[[ $(id -u) -eq 0 ]] || skip "setting file capabilities and changing user need root"
need_tool setcap libcap2-bin
need_tool setpriv util-linux

# Copies where the normal user can reach them.
rm -rf "$scratch"
mkdir -p "$scratch/caps" "$scratch/plain"
chmod 755 "$scratch" "$scratch/caps" "$scratch/plain"
for dir in caps plain; do
  install -m 755 "$probe" "$scratch/$dir/probe"
  install -m 755 "$program" "$scratch/$dir/tavrel"
done
{ setcap cap_net_raw+ep "$scratch/caps/probe" && setcap cap_net_raw+ep "$scratch/caps/tavrel"; } ||
  skip "this file system cannot hold capabilities"

user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all)
as_user() { "${user[@]}" "$@"; }
expect_line() {  # <case> <output> <line>
  grep -qxF -- "$3" <<<"$2" || fail "$1: expected '$3' in:"$'\n'"$2"
}
none=0000000000000000

# Normal user, program file with the capability.
out=$(cd "$scratch" && as_user ./caps/probe 2>&1)
expect_line "user, capability" "$out" "reserved 2"
expect_line "user, capability" "$out" "CapEff $(printf '\t')$none"
expect_line "user, capability" "$out" "CapPrm $(printf '\t')$none"
expect_line "user, capability" "$out" "packet socket refused"
expect_line "user, capability" "$out" "raw sockets 2"
expect_line "user, capability" "$out" "echo answered"

# Normal user, no capability: nothing reserved, the kernel refuses.
out=$(cd "$scratch" && as_user ./plain/probe 2>&1)
expect_line "user, none" "$out" "reserved 0"
expect_line "user, none" "$out" "raw sockets 0"

# Root keeps what it has; sockets come straight from the kernel.
out=$(cd "$scratch" && ./plain/probe 2>&1)
expect_line "root" "$out" "reserved 0"
expect_line "root" "$out" "raw sockets 3"
expect_line "root" "$out" "echo answered"
grep -q "^CapEff.*$none" <<<"$out" && fail "root: capabilities dropped"

# The program itself, running with its window (offscreen), holds none.
"${user[@]}" env QT_QPA_PLATFORM=offscreen "$scratch/caps/tavrel" >"$scratch/tavrel.log" 2>&1 &
pid=$!
sleep 2
if [[ -r /proc/$pid/status ]]; then
  caps=$(grep -E '^(Name|Cap(Eff|Prm))' "/proc/$pid/status" | tr -d '\t')
  expect_line "program" "$caps" "Name:tavrel"
  expect_line "program" "$caps" "CapEff:$none"
  expect_line "program" "$caps" "CapPrm:$none"
  kill "$pid"
  wait "$pid" 2>/dev/null
else
  fail "program ended early: $(cat "$scratch/tavrel.log")"
fi

finish
