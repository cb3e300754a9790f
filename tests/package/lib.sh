# Shared by the packaging tests: failures collect, a missing tool skips (77).

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
skip() { echo "SKIP: $*"; exit 77; }
need_tool() { command -v "$1" >/dev/null 2>&1 || skip "$1 not installed (package $2)"; }
finish() {
  [[ $failures -eq 0 ]] || { echo "$failures check(s) failed" >&2; exit 1; }
  echo "all checks passed"
}

# The sizes of the hicolor PNG icons, and every file the install tree (and so
# the package) holds, one path a line, for application id $1.
icon_sizes=(16 22 24 32 48 64 128 256)
install_tree_files() {
  local id=$1 size
  printf '%s\n' \
    usr/bin/tavrel \
    usr/libexec/tavrel/tavrel-icmp \
    "usr/share/applications/$id.desktop" \
    "usr/share/metainfo/$id.metainfo.xml" \
    usr/share/man/man1/tavrel.1.gz \
    usr/share/icons/hicolor/scalable/apps/tavrel.svg \
    usr/share/doc/tavrel/copyright \
    usr/share/doc/tavrel/changelog.gz \
    usr/share/doc/tavrel/examples/tavrel-ip.conf
  for size in "${icon_sizes[@]}"; do
    echo "usr/share/icons/hicolor/${size}x${size}/apps/tavrel.png"
  done
}
