#!/usr/bin/env bash
# The raw-ICMP helper as the package installs it (the only file with
# cap_net_raw), the window's program beside it, started by a normal user:
# the window's process holds no raw socket and no capability, so nothing it
# loads (Qt plugins from user-named paths) can use either, and the helper
# sends nothing but echo requests. Runs in a network namespace of its own,
# so that the pings to 127.0.0.1 and the watcher stay in it.
# Usage: privileges.sh <probe> <tavrel> <tavrel-icmp> <plugin> <icmp_watch> <scratch dir>
set -uo pipefail
source "$(dirname "$0")/lib.sh"
probe=$1 program=$2 helper_program=$3 plugin=$4 watch=$5 scratch=$6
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

# The package's layout where the normal user can reach it, a helper copy
# without the capability, and a copy of the probe that was given one by
# hand (as an old install may have done to the window's program).
rm -rf "$scratch"
usr=$scratch/usr helper=$scratch/usr/libexec/tavrel/tavrel-icmp
mkdir -p "$usr/bin" "$usr/libexec/tavrel" "$scratch/plain" "$scratch/capprobe" "$scratch/plugins/generic" "$scratch/out"
chmod 755 "$scratch" "$usr" "$usr/bin" "$usr/libexec" "$usr/libexec/tavrel" "$scratch/plain" "$scratch/capprobe" \
  "$scratch/plugins" "$scratch/plugins/generic"
chmod 777 "$scratch/out"
install -m 755 "$program" "$usr/bin/tavrel"
install -m 755 "$probe" "$usr/bin/probe"
install -m 755 "$probe" "$scratch/capprobe/probe"
install -m 755 "$helper_program" "$helper"
install -m 755 "$helper_program" "$scratch/plain/tavrel-icmp"
install -m 644 "$plugin" "$scratch/plugins/generic/libtavrelprobe.so"
{ setcap cap_net_raw+ep "$helper" && setcap cap_net_raw+ep "$scratch/capprobe/probe"; } ||
  skip "this file system cannot hold capabilities"

user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all)
as_user() { "${user[@]}" "$@"; }
expect_line() {  # <case> <output> <line>
  grep -qxF -- "$3" <<<"$2" || fail "$1: expected '$3' in:"$'\n'"$2"
}
none=0000000000000000
tab=$(printf '\t')

# Normal user, helper with the capability: it serves; the window's side
# has no capability and no raw socket of its own; channels work.
out=$(cd "$scratch" && as_user "$usr/bin/probe" "$helper" 2>&1)
expect_line "user, helper with capability" "$out" "helper option test passed"
for set in CapEff CapPrm CapInh CapAmb; do
  expect_line "user, helper with capability" "$out" "$set $tab$none"
done
expect_line "user, helper with capability" "$out" "packet socket refused"
expect_line "user, helper with capability" "$out" "raw socket refused"
expect_line "user, helper with capability" "$out" "raw channels 3"
expect_line "user, helper with capability" "$out" "echo answered"

# Normal user, helper without the capability: no raw way at all.
out=$(cd "$scratch" && as_user "$usr/bin/probe" "$scratch/plain/tavrel-icmp" 2>&1)
expect_line "user, helper without capability" "$out" "helper none"
expect_line "user, helper without capability" "$out" "raw channels 0"

# A window's program file given the capability by hand: gives it up first.
out=$(cd "$scratch" && as_user "$scratch/capprobe/probe" "$helper" 2>&1)
for set in CapEff CapPrm CapInh CapAmb; do
  expect_line "user, program with capability" "$out" "$set $tab$none"
done
expect_line "user, program with capability" "$out" "raw socket refused"
expect_line "user, program with capability" "$out" "echo answered"

# Root keeps what it has; the raw way goes through the helper all the same.
out=$(cd "$scratch" && "$usr/bin/probe" "$scratch/plain/tavrel-icmp" 2>&1)
expect_line "root" "$out" "helper option test passed"
expect_line "root" "$out" "raw channels 3"
expect_line "root" "$out" "echo answered"
grep -q "^CapEff.*$none" <<<"$out" && fail "root: capabilities dropped"

# The program itself, with its window (offscreen) and a plugin of the user's.
wlog=$scratch/watch.log report=$scratch/out/plugin.txt
"$watch" "$wlog" 30 &
watcher=$!
for _ in $(seq 100); do grep -q ready "$wlog" 2>/dev/null && break; sleep 0.05; done
"${user[@]}" env QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$scratch/plugins" \
  QT_QPA_GENERIC_PLUGINS=tavrelprobe TAVREL_PLUGIN_REPORT="$report" \
  "$usr/bin/tavrel" >"$scratch/tavrel.log" 2>&1 &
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
helper_pid=${helpers%% *}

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
[[ $(raw_sockets_of "$helper_pid") -eq 1 ]] || fail "helper holds $(raw_sockets_of "$helper_pid") raw sockets, not 1"

# Every capability set of every thread empty; the helper non-dumpable, so
# that the user it runs as cannot look into it (nor ptrace it). The
# window's process holds nothing worth that.
nobody=$(id -u nobody)
for p in "$pid" "$helper_pid"; do
  for task in /proc/"$p"/task/*; do
    caps=$(grep -E '^Cap(Inh|Prm|Eff|Amb)' "$task/status" | tr -d '\t')
    for set in CapInh CapPrm CapEff CapAmb; do
      expect_line "process $p, thread ${task##*/}" "$caps" "$set:$none"
    done
  done
  [[ $(awk '/^Uid/ { print $2 }' /proc/"$p"/status) -eq $nobody ]] || fail "process $p: not running as nobody"
done
as_user cat /proc/"$helper_pid"/environ >/dev/null 2>&1 && fail "helper: dumpable"
expect_line "helper" "$(tr -d '\t' </proc/"$helper_pid"/status)" "Seccomp:2"
expect_line "helper" "$(tr -d '\t' </proc/"$helper_pid"/status)" "NoNewPrivs:1"
# The window's process never loads the filter's library.
grep -q libseccomp /proc/"$pid"/maps && fail "window's process maps libseccomp"

# What the plugin saw, and what it got the helper to send.
out=$(cat "$report" 2>/dev/null)
expect_line "plugin" "$out" "raw sockets 0"
expect_line "plugin" "$out" "own raw socket refused"
expect_line "plugin" "$out" "channel taken"
expect_line "plugin" "$out" "echo answered"
grep -q IP_HDRINCL <<<"$out" && fail "plugin: $(grep IP_HDRINCL <<<"$out")"
sleep 1
sent=$(cat "$wlog")
others=$(grep -vE '^(ready|[08] 0 )' <<<"$sent")
[[ -n $others ]] && fail "ICMP other than echo requests and replies left:"$'\n'"$others"
# Whatever leaves carries the identifier the helper gave the channel, never
# the plugin's own; the requests are told apart by their lengths.
id=$(awk '/^identifier / { print $2 }' <<<"$out")
[[ $id =~ ^[0-9a-f]{4}$ ]] || fail "plugin: no identifier in its verdicts"
if ! [[ $id =~ ^(bad[0-9a-f]|beef|beee)$ ]]; then  # unless the helper drew one of them (9 in 65,536)
  grep -qE " (bad[0-9a-f]|beef|beee) " <<<"$sent" && fail "the plugin's own identifiers left:"$'\n'"$sent"
fi
grep -qE "^[08] 0 [0-9a-f]{4} (38|39|41)$" <<<"$sent" && fail "refused requests left:"$'\n'"$sent"
[[ $(grep -c "^8 0 $id 48$" <<<"$sent") -eq 1 ]] || fail "the allowed echo request did not leave once:"$'\n'"$sent"
flood=$(grep -c "^8 0 $id 64$" <<<"$sent")
((flood >= 1 && flood <= 8)) || fail "of a flood of 100 requests, $flood left"

# The helper ends with the window's process.
kill -KILL "$pid"
wait "$pid" 2>/dev/null
for _ in $(seq 40); do
  state=$(awk '/^State/ { print $2 }' /proc/"$helper_pid"/status 2>/dev/null)
  [[ -z $state || $state == Z ]] && break
  sleep 0.05
done
[[ -z $state || $state == Z ]] || fail "helper still running (state $state) after the window's process was killed"
kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null

finish
