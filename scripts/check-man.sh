#!/usr/bin/env bash
# Checks the man page: mandoc's lint finds nothing in it, and every option
# and switch that `quorvale --help` lists is in it.
#
#   scripts/check-man.sh [PROGRAM [MAN_PAGE]]   (defaults: build/quorvale, doc/quorvale.1)
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-build/quorvale}"
page="${2:-doc/quorvale.1}"
status=0

lint=$(mandoc -T lint -W style "$page" 2>&1) || true
if [ -n "$lint" ]; then
  echo "check-man: mandoc -T lint reports:" >&2
  echo "$lint" >&2
  status=1
fi

# The page as a reader sees it, one word a line.
words=$(mandoc -T ascii "$page" | sed -e "s/.\x08//g" | tr -s ' \t' '\n\n' | sed -e 's/[],.;:)]*$//' -e 's/^[[(]//')
help=$("$program" --help)
names=$(grep -oE '(^|[ ,])(--[a-z][a-z-]*|-[A-Za-z?]|/[A-Z][0-9]?)' <<<"$help" | tr -d ' ,' | sort -u)
[ -n "$names" ] || { echo "check-man: no option found in --help" >&2; exit 1; }
for name in $names; do
  # An option may stand as --name, --name=VALUE or "--name VALUE".
  if ! grep -qxE -- "$(sed -e 's/[?/]/\\&/g' <<<"$name")(=.*)?" <<<"$words"; then
    echo "check-man: $name is in --help but not in $page" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "man page checked: lint clean, $(wc -w <<<"$names") options and switches of --help in it"
exit $status
