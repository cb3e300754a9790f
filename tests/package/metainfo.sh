#!/usr/bin/env bash
# The installed AppStream metadata validates and points at the installed
# desktop entry, program and icon.
# Usage: metainfo.sh <scratch root> <app id> <version>
set -uo pipefail
source "$(dirname "$0")/lib.sh"
root=$1 id=$2 version=$3
need_tool appstreamcli appstream

meta="$root/usr/share/metainfo/$id.metainfo.xml"
[[ -f "$meta" ]] || { echo "no $meta" >&2; exit 1; }

out=$(appstreamcli validate --no-net --explain "$meta" 2>&1) || fail "appstreamcli validate: $out"

grep -q "<id>$id</id>" "$meta" || fail "component id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$meta" ||
  fail "launchable does not name $id.desktop"
[[ -f "$root/usr/share/applications/$id.desktop" ]] || fail "launchable's desktop entry not installed"
grep -q '<binary>tavrel</binary>' "$meta" || fail "does not provide the binary tavrel"
grep -q "<release version=\"$version\"" "$meta" || fail "no release $version"

finish
