# Shared by the packaging tests: failures collect, a missing tool skips (77).

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
skip() { echo "SKIP: $*"; exit 77; }
need_tool() { command -v "$1" >/dev/null 2>&1 || skip "$1 not installed (package $2)"; }
finish() {
  [[ $failures -eq 0 ]] || { echo "$failures check(s) failed" >&2; exit 1; }
  echo "all checks passed"
}
