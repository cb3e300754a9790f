#!/usr/bin/env bash
# Prints how long a public-address fetch takes and how long the window is
# held up by a page at the body bound. Needs root (network namespaces).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build bench_publicaddress
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false' \
  "$bench_build_dir/bench/bench_publicaddress" -silent 2>/dev/null | grep -v '^\(Totals\|\*\*\*\|Config\)'
