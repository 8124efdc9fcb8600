#!/usr/bin/env bash
# Runs quorvale on a scratch copy of the demo board and shows its console
# output and the main bulletin as a caller sees it (quorvale --show: code
# page 437 as UTF-8, the ANSI colours kept, the TriBBS display codes acted
# on). On a terminal both go through `less -R`; the list of the files
# written comes after it, so that it stays on the screen.
set -euo pipefail
cd "$(dirname "$0")/.."
rm -rf demo-run
cp -r examples/demo-board demo-run

# The run first, so that a failure stops the demo with its message.
console=$(mktemp)
trap 'rm -f "$console"' EXIT
if ! (cd demo-run && ../build/quorvale --html site) >"$console"; then
  cat "$console"
  echo "demo: quorvale failed" >&2
  exit 1
fi

show_run() {
  echo "quorvale's console output (on a terminal it is white on blue, with pauses):"
  echo
  cat "$console"
  echo
  echo "The main bulletin, demo-run/BULLETIN.ANS, as a caller sees it:"
  # Each "@CLS@" comes as a form feed; the pager gets a blank line instead.
  build/quorvale --show demo-run/BULLETIN.ANS --color="$colour" | tr '\f' '\n'
  printf '\n'
}

colour=never
[ -t 1 ] && colour=always
if [ -t 1 ] && command -v less >/dev/null 2>&1; then
  # Quitting the pager early ends the pipe: that is no failure.
  show_run | less -R -Ps'Quorvale demo - space or arrows to read on, q to quit' || true
else
  show_run
fi

cat <<TEXT
The demo board ran in demo-run/, a scratch copy of examples/demo-board/:
  demo-run/BULLETIN.ANS, BULLETIN.BBS  the main bulletin (ANSI, ASCII; CP437)
  demo-run/TOP*.ANS, TOP*.BBS          the list bulletins of QUORVALE.CFG
  demo-run/Quorvale.Dat, DAT1.pas ...  the running totals
  demo-run/TRIBBS/MWORK/CALLERS.LOG    the analysed caller log (left as it was)
  demo-run/TRIBBS/Callers.log          TriBBS's main log, analysed log appended
  demo-run/site/                       the bulletins as a web site, a page and PNG pictures each
  demo-run/Quorvale.Run                what the run counted (doc/run-files.md)
ls shows DAT*.pas: their DOS hidden flag is in user.DOSATTRIB (getfattr -d)
A second night: a new caller log, the totals kept (/A), nothing counted twice:
  cp examples/demo-night2/CALLERS.LOG demo-run/TRIBBS/MWORK/CALLERS.LOG
  build/quorvale -C demo-run /A
(The same log again with /A is recognised as counted already and changes nothing.)
Show a bulletin as a caller sees it:  build/quorvale --show demo-run/TOPUP.ANS
Open the web site in a browser:  file://$PWD/demo-run/site/index.html
TEXT
