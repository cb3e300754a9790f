#!/usr/bin/env bash
# The installed desktop entry is valid and starts the installed program with
# the installed icon, as a desktop menu would.
# Usage: desktop_entry.sh <scratch root> <app id>
set -uo pipefail
source "$(dirname "$0")/lib.sh"
root=$1 id=$2
need_tool desktop-file-validate desktop-file-utils

entry="$root/usr/share/applications/$id.desktop"
[[ -f "$entry" ]] || { echo "no $entry" >&2; exit 1; }

# Errors and warnings fail; hints are shown. (It hints that Network and
# Utility are both main categories, so some menus list Tavrel twice; both
# are wanted.)
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
[[ -z "$out" ]] || echo "$out"
grep -qE ': (error|warning): ' <<<"$out" && fail "desktop-file-validate complains"

value() { sed -n "s/^$1=//p" "$entry"; }
[[ "$(value Type)" == Application ]] || fail "Type is '$(value Type)'"
[[ "$(value Name)" == Tavrel ]] || fail "Name is '$(value Name)'"
[[ -n "$(value Comment)" ]] || fail "no English Comment"
[[ -n "$(value 'Comment\[de\]')" ]] || fail "no German Comment"
[[ "$(value Categories)" == "Network;Utility;" ]] || fail "Categories is '$(value Categories)'"
[[ "$(value Terminal)" == false ]] || fail "Terminal is '$(value Terminal)'"

# Exec names the installed program, without arguments (it takes none).
[[ "$(value Exec)" == tavrel ]] || fail "Exec is '$(value Exec)'"
[[ -x "$root/usr/bin/tavrel" ]] || fail "Exec's program is not installed in usr/bin"

# Icon is a theme name found in the installed hicolor theme.
icon=$(value Icon)
[[ "$icon" == tavrel ]] || fail "Icon is '$icon'"
[[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ]] || fail "icon '$icon' not installed"

finish
