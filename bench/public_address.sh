#!/usr/bin/env bash
# Prints how long a public-address fetch takes and how long the window is
# held up by a page at the body bound. Needs root (network namespaces).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTAVREL_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)" --target bench_publicaddress >/dev/null
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false' \
  build/bench/bench/bench_publicaddress -silent 2>/dev/null | grep -v '^\(Totals\|\*\*\*\|Config\)'
