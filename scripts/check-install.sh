#!/usr/bin/env bash
# Checks the install tree: every file and directory, with its mode, and what
# the installed files say.
#
#   scripts/check-install.sh CMAKE BUILD_DIR   installs BUILD_DIR (as `make install`
#                                              does) under two prefixes into scratch
#                                              DESTDIRs and checks each tree (a ctest test)
#   scripts/check-install.sh --tree ROOT PREFIX  checks a tree already installed
#                                              with DESTDIR=ROOT under PREFIX
#   scripts/check-install.sh --list PREFIX     prints the expected tree: "MODE PATH"
#                                              per line, paths relative to the root
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

expected_tree() {
  local prefix="${1#/}" path="" part
  local -a parts
  IFS=/ read -r -a parts <<<"$prefix"
  for part in "${parts[@]}"; do
    path="${path:+$path/}$part"
    echo "drwxr-xr-x $path"
  done
  local doc="$prefix/share/doc/quorvale"
  cat <<TREE
drwxr-xr-x $prefix/bin
-rwxr-xr-x $prefix/bin/quorvale
drwxr-xr-x $prefix/share
drwxr-xr-x $prefix/share/doc
drwxr-xr-x $doc
-rw-r--r-- $doc/HACKING.md
-rw-r--r-- $doc/LICENSE
-rw-r--r-- $doc/NEWS
-rw-r--r-- $doc/README.md
-rw-r--r-- $doc/changelog.gz
-rw-r--r-- $doc/copyright
drwxr-xr-x $doc/doc
-rw-r--r-- $doc/doc/bulletin.png
-rw-r--r-- $doc/doc/quorvale.schema.json
drwxr-xr-x $doc/examples
-rw-r--r-- $doc/examples/QUORVALE.CFG
-rw-r--r-- $doc/examples/quorvale.cron
-rw-r--r-- $doc/examples/quorvale.service
-rw-r--r-- $doc/examples/quorvale.timer
drwxr-xr-x $prefix/share/man
drwxr-xr-x $prefix/share/man/man1
-rw-r--r-- $prefix/share/man/man1/quorvale.1.gz
TREE
  # Every document of doc/.
  local document
  for document in "$here"/doc/*.md; do
    echo "-rw-r--r-- $doc/doc/$(basename "$document")"
  done
}

fail() {
  echo "check-install: $*" >&2
  exit 1
}

check_tree() {
  local root="$1" prefix="$2"
  local actual want
  actual=$(cd "$root" && find . -mindepth 1 -printf '%M %P\n' | LC_ALL=C sort -k2)
  want=$(expected_tree "$prefix" | LC_ALL=C sort -k2)
  if [ "$actual" != "$want" ]; then
    diff <(echo "$want") <(echo "$actual") >&2 || true
    fail "the tree under $root differs from the expected one (< expected, > installed)"
  fi
  local bin="$root$prefix/bin/quorvale" doc="$root$prefix/share/doc/quorvale"
  local version
  version=$("$bin" --version | head -1)
  [[ "$version" =~ ^quorvale\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version says '$version'"
  gzip -dc "$root$prefix/share/man/man1/quorvale.1.gz" | cmp -s - "$here/doc/quorvale.1" ||
    fail "man page differs"
  cmp -s "$doc/README.md" "$here/README.md" || fail "README.md differs"
  # Every file that the README links to is installed where the link leads.
  local link
  for link in $(grep -oE '\]\([^):#]+\)' "$here/README.md" | sed -e 's/^](//' -e 's/)$//' | sort -u); do
    [ -f "$doc/$link" ] || fail "the README links to $link, which is not installed ($doc/$link)"
    cmp -s "$doc/$link" "$here/$link" || fail "$doc/$link differs from $link"
  done
  gzip -dc "$doc/changelog.gz" | head -1 | grep -qE '^quorvale \([0-9.]+\) ' ||
    fail "changelog.gz does not begin with the release"
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$doc/copyright" || fail "copyright is not in Debian's machine-readable form"
  cmp -s "$doc/doc/bulletin.png" "$here/doc/bulletin.png" || fail "the README's picture differs"
  cmp -s "$doc/examples/QUORVALE.CFG" "$here/doc/examples/QUORVALE.CFG" ||
    fail "examples/QUORVALE.CFG differs"
  local nightly="$prefix/bin/quorvale -C /srv/bbs/quorvale --drive C:=/srv/dosbox/c /A --rotate --quiet"
  grep -qxF "30 4 * * * bbs $nightly" "$doc/examples/quorvale.cron" ||
    fail "the cron line does not name $prefix/bin/quorvale"
  grep -qxF "ExecStart=$nightly" "$doc/examples/quorvale.service" ||
    fail "the service does not name $prefix/bin/quorvale"
  grep -qxF "OnCalendar=*-*-* 04:30:00" "$doc/examples/quorvale.timer" || fail "timer without OnCalendar"
  ! grep -l '@[A-Z_]*@' "$doc"/examples/* || fail "a placeholder was left in the examples"
}

case "${1:-}" in
  --list)
    expected_tree "$2"
    ;;
  --tree)
    check_tree "$2" "$3"
    ;;
  *)
    [ $# -eq 2 ] || fail "usage: check-install.sh CMAKE BUILD_DIR"
    umask 022
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    for prefix in /usr/local /opt/quorvale; do
      DESTDIR="$scratch$prefix-root" "$1" --install "$2" --prefix "$prefix" >/dev/null
      check_tree "$scratch$prefix-root" "$prefix"
    done
    echo "install tree checked under /usr/local and /opt/quorvale"
    ;;
esac
