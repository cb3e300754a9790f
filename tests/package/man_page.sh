#!/usr/bin/env bash
# The installed manual page renders without warnings and says what a user
# needs: no arguments, the ping's privileges, the build-time settings.
# Usage: man_page.sh <scratch root>
set -uo pipefail
source "$(dirname "$0")/lib.sh"
root=$1
need_tool man man-db

page="$root/usr/share/man/man1/tavrel.1.gz"
[[ -f "$page" ]] || { echo "no $page" >&2; exit 1; }
gzip -t "$page" || fail "tavrel.1.gz is not gzip"

# The way lintian renders a page to look for groff warnings.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
           man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[[ -z "$warnings" ]] || fail "groff warnings: $warnings"

# Wide, so that no phrase is broken across lines or hyphenated.
text=$(LC_ALL=C.UTF-8 MANWIDTH=250 man -l "$page" 2>/dev/null | tr -s ' \n' '  ')
for phrase in NAME SYNOPSIS DESCRIPTION "takes no arguments" CAP_NET_RAW \
              net.ipv4.ping_group_range TAVREL_HOME_PAGE TAVREL_SERVICE_HOST \
              TAVREL_STUN_SERVERS StunServers stun.l.google.com ServiceHost "~/.config/tavrel/tavrel.conf" /etc/xdg/tavrel/tavrel.conf; do
  grep -qF -- "$phrase" <<<"$text" || fail "page does not mention '$phrase'"
done

finish
