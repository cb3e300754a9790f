#!/usr/bin/env bash
# scripts/debian-source-entries: the deb-src entries for Qt's source come from
# the machine's own Debian entries (mirror, suites, components, keys), in
# both of apt's formats; other archives, disabled entries and files apt does
# not read count for nothing; with no Debian entry at all it fails.
# Usage: source_entries.sh <project dir>
set -uo pipefail
source "$(dirname "$0")/lib.sh"
entries=$1/scripts/debian-source-entries
apt=$(mktemp -d)
trap 'rm -rf "$apt"' EXIT
mkdir -p "$apt/sources.list.d"

run() { DEBIAN_CODENAME=bookworm "$entries" "$apt"; }

# A local mirror in deb822 form with an inline key, beside a disabled entry,
# another distribution and a file apt ignores.
cat >"$apt/sources.list.d/mirror.sources" <<'SOURCES'
# The company's mirror.
Types: deb
URIs: http://mirror.internal/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb
URIs: http://old.internal/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: https://deb.nodesource.com/node_20.x
Suites: nodistro
Components: main
SOURCES
echo 'deb http://ignored.internal/debian bookworm main' >"$apt/sources.list.d/x.list.disabled"
# A proxy in one-line form, with options.
cat >"$apt/sources.list" <<'LIST'
# deb http://commented.internal/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/local.gpg] http://proxy.internal:3142/debian-security bookworm-security main # security
deb http://archive.ubuntu.internal/ubuntu jammy main
LIST

out=$(run) || fail "no entries printed for a machine with Debian entries"
expected='Types: deb-src
URIs: http://proxy.internal:3142/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/local.gpg

Types: deb-src
URIs: http://mirror.internal/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL
 -----END PGP PUBLIC KEY BLOCK-----'
[[ $out == "$expected" ]] || fail "entries differ; got:
$out"

# apt itself takes them.
if command -v apt-get >/dev/null; then
  printf '%s\n' "$out" >"$apt/sources.list.d/src.sources"
  apt-get -o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$apt/sources.list.d" \
    -o Dir::State::Lists="$apt" indextargets --no-release-info 'Created-By: Sources' 2>&1 |
    grep -q 'URI: http://mirror.internal/debian/dists/bookworm/main/source/Sources' ||
    fail "apt does not read the printed entries"
  rm "$apt/sources.list.d/src.sources"
fi

# Nothing of Debian's: a clear failure, nothing printed.
rm "$apt/sources.list" "$apt/sources.list.d/mirror.sources"
out=$(run 2>/dev/null) && fail "succeeded with no Debian entry: $out"
[[ -z $out ]] || fail "printed '$out' with no Debian entry"
finish
