#!/usr/bin/env bash
# Makes SQLite's amalgamation (sqlite3.c and sqlite3.h) for the Windows
# build, which Debian ships no MinGW library of, from Debian's own source
# package of SQLite: apt-get source fetches it from the system's Debian
# mirror and checks it against the signed index (a list of its own under
# DIR, so the system's sources are left as they are), dpkg-source applies
# Debian's patches, and SQLite's own build makes the two files with tclsh.
# Nothing is fetched when DIR already holds them.
#
#   scripts/sqlite-amalgamation.sh DIR
set -euo pipefail
dir="${1:?usage: scripts/sqlite-amalgamation.sh DIR}"
[ -f "$dir/sqlite3.c" ] && [ -f "$dir/sqlite3.h" ] && exit 0
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
work="$dir/source"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/get"

# The deb-src lines of the mirror and suites that apt already uses.
suites=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' 2>/dev/null |
  grep -E '^https?://[^ ]*debian[^ ]* ' | sort -u)
[ -n "$suites" ] || { echo "sqlite-amalgamation: apt names no Debian mirror" >&2; exit 1; }
while read -r uri suite; do
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main"
done <<<"$suites" >"$work/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/none"
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=root")
apt-get "${apt_options[@]}" -qq update
(cd "$work/get" && apt-get "${apt_options[@]}" -qq source --download-only sqlite3 >/dev/null)
# dpkg-source checks the files against the .dsc (whose own hashes apt took
# from the signed index); its warning that the maintainer's key is not on
# this machine is kept in a log, shown only when the extraction fails.
(cd "$work/get" && dpkg-source -x ./*.dsc tree >"$work/dpkg-source.log" 2>&1) ||
  { cat "$work/dpkg-source.log" >&2; exit 1; }
mkdir -p "$work/get/tree/amalgamation"
(cd "$work/get/tree/amalgamation" && ../configure >/dev/null && make sqlite3.c >/dev/null)
cp "$work/get/tree/amalgamation/sqlite3.c" "$work/get/tree/amalgamation/sqlite3.h" "$dir/"
rm -rf "$work"
