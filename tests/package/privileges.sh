#!/usr/bin/env bash
# A program file with cap_net_raw (as the package installs it), started by a
# normal user: the raw ICMP socket goes to a small helper process; the
# window's process holds no raw socket and no capability, so nothing it
# loads later (Qt plugins from user-named paths) can use either, and the
# helper sends nothing but echo requests. Runs in a network namespace of its
# own, so that the pings to 127.0.0.1 and the watcher stay in it.
# Usage: privileges.sh <probe> <tavrel> <plugin> <icmp_watch> <scratch dir>
set -uo pipefail
source "$(dirname "$0")/lib.sh"
probe=$1 program=$2 plugin=$3 watch=$4 scratch=$5
[[ $(id -u) -eq 0 ]] || skip "setting file capabilities and changing user need root"
need_tool setcap libcap2-bin
need_tool setpriv util-linux
need_tool unshare util-linux
need_tool ip iproute2
if [[ -z ${TAVREL_PRIVILEGES_NETNS:-} ]]; then
  TAVREL_PRIVILEGES_NETNS=1 exec unshare --net -- bash "$0" "$@"
  skip "cannot make a network namespace"
fi
ip link set lo up || skip "cannot bring up the namespace's loopback"

# Copies where the normal user can reach them.
rm -rf "$scratch"
mkdir -p "$scratch/caps" "$scratch/plain" "$scratch/plugins/generic" "$scratch/out"
chmod 755 "$scratch" "$scratch/caps" "$scratch/plain" "$scratch/plugins" "$scratch/plugins/generic"
chmod 777 "$scratch/out"
for dir in caps plain; do
  install -m 755 "$probe" "$scratch/$dir/probe"
  install -m 755 "$program" "$scratch/$dir/tavrel"
done
install -m 644 "$plugin" "$scratch/plugins/generic/libtavrelprobe.so"
{ setcap cap_net_raw+ep "$scratch/caps/probe" && setcap cap_net_raw+ep "$scratch/caps/tavrel"; } ||
  skip "this file system cannot hold capabilities"

user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all)
as_user() { "${user[@]}" "$@"; }
expect_line() {  # <case> <output> <line>
  grep -qxF -- "$3" <<<"$2" || fail "$1: expected '$3' in:"$'\n'"$2"
}
none=0000000000000000
tab=$(printf '\t')

# Normal user, program file with the capability: a helper, no capability
# left, no raw socket of its own; socket() gives working channels.
out=$(cd "$scratch" && as_user ./caps/probe 2>&1)
expect_line "user, capability" "$out" "helper option test passed"
for set in CapEff CapPrm CapInh CapAmb; do
  expect_line "user, capability" "$out" "$set $tab$none"
done
expect_line "user, capability" "$out" "packet socket refused"
expect_line "user, capability" "$out" "raw socket refused"
expect_line "user, capability" "$out" "raw sockets 3"
expect_line "user, capability" "$out" "echo answered"

# Normal user, no capability: nothing forked, the kernel refuses.
out=$(cd "$scratch" && as_user ./plain/probe 2>&1)
expect_line "user, none" "$out" "helper none"
expect_line "user, none" "$out" "raw sockets 0"

# Root keeps what it has; the raw way goes through the helper all the same.
out=$(cd "$scratch" && ./plain/probe 2>&1)
expect_line "root" "$out" "helper option test passed"
expect_line "root" "$out" "raw sockets 3"
expect_line "root" "$out" "echo answered"
grep -q "^CapEff.*$none" <<<"$out" && fail "root: capabilities dropped"

# The program itself, with its window (offscreen) and a plugin of the user's.
wlog=$scratch/watch.log report=$scratch/out/plugin.txt
"$watch" "$wlog" 30 &
watcher=$!
for _ in $(seq 100); do grep -q ready "$wlog" 2>/dev/null && break; sleep 0.05; done
"${user[@]}" env QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$scratch/plugins" \
  QT_QPA_GENERIC_PLUGINS=tavrelprobe TAVREL_PLUGIN_REPORT="$report" \
  "$scratch/caps/tavrel" >"$scratch/tavrel.log" 2>&1 &
pid=$!
for _ in $(seq 200); do grep -q "^echo" "$report" 2>/dev/null && break; sleep 0.05; done
sleep 1
if [[ ! -r /proc/$pid/status ]]; then
  fail "program ended early: $(cat "$scratch/tavrel.log")"
  kill "$watcher"
  finish
fi
helpers=$(cat /proc/"$pid"/task/*/children 2>/dev/null | xargs)
[[ $helpers =~ ^[0-9]+$ ]] || fail "program: expected one child process, found '$helpers'"
helper=${helpers%% *}

# Which process holds the raw socket: only the helper.
raw_inodes=$(awk 'NR > 1 { print $10 }' /proc/net/raw)
raw_sockets_of() {
  local link inode n=0
  for link in /proc/"$1"/fd/*; do
    inode=$(readlink "$link" | sed -n 's/^socket:\[\([0-9]*\)\]$/\1/p')
    [[ -n $inode ]] && grep -qx "$inode" <<<"$raw_inodes" && n=$((n + 1))
  done
  echo "$n"
}
[[ $(raw_sockets_of "$pid") -eq 0 ]] || fail "window's process holds a raw socket"
[[ $(raw_sockets_of "$helper") -eq 1 ]] || fail "helper holds $(raw_sockets_of "$helper") raw sockets, not 1"

# Every capability set of every thread empty; both processes non-dumpable,
# so that the user they run as cannot look into them (nor ptrace them).
nobody=$(id -u nobody)
for p in "$pid" "$helper"; do
  for task in /proc/"$p"/task/*; do
    caps=$(grep -E '^Cap(Inh|Prm|Eff|Amb)' "$task/status" | tr -d '\t')
    for set in CapInh CapPrm CapEff CapAmb; do
      expect_line "process $p, thread ${task##*/}" "$caps" "$set:$none"
    done
  done
  [[ $(awk '/^Uid/ { print $2 }' /proc/"$p"/status) -eq $nobody ]] || fail "process $p: not running as nobody"
  as_user cat /proc/"$p"/environ >/dev/null 2>&1 && fail "process $p: dumpable"
done
expect_line "helper" "$(tr -d '\t' </proc/"$helper"/status)" "Seccomp:2"
expect_line "helper" "$(tr -d '\t' </proc/"$helper"/status)" "NoNewPrivs:1"

# What the plugin saw, and what it got the helper to send.
out=$(cat "$report" 2>/dev/null)
expect_line "plugin" "$out" "raw sockets 0"
expect_line "plugin" "$out" "own raw socket refused"
expect_line "plugin" "$out" "dumpable 0"
expect_line "plugin" "$out" "channel taken"
expect_line "plugin" "$out" "echo answered"
grep -q IP_HDRINCL <<<"$out" && fail "plugin: $(grep IP_HDRINCL <<<"$out")"
sleep 1
sent=$(cat "$wlog")
others=$(grep -vE '^(ready|[08] 0 )' <<<"$sent")
[[ -n $others ]] && fail "ICMP other than echo requests and replies left:"$'\n'"$others"
grep -q " bad[0-9a-f] " <<<"$sent" && fail "refused requests left:"$'\n'"$(grep " bad" <<<"$sent")"
[[ $(grep -c "^8 0 beef " <<<"$sent") -eq 1 ]] || fail "the allowed echo request did not leave once:"$'\n'"$sent"
flood=$(grep -c "^8 0 beee " <<<"$sent")
((flood >= 1 && flood <= 8)) || fail "of a flood of 100 requests, $flood left"

# The helper ends with the window's process.
kill -KILL "$pid"
wait "$pid" 2>/dev/null
for _ in $(seq 40); do
  state=$(awk '/^State/ { print $2 }' /proc/"$helper"/status 2>/dev/null)
  [[ -z $state || $state == Z ]] && break
  sleep 0.05
done
[[ -z $state || $state == Z ]] || fail "helper still running (state $state) after the window's process was killed"
kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null

finish
