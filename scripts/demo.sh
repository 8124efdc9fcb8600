#!/usr/bin/env bash
# Runs quorvale on a scratch copy of the demo board and shows the main
# bulletin with --show: on a terminal as a caller sees it (colours, screen
# clearing, more-prompts: a key goes on, q quits), else as plain text.
set -euo pipefail
cd "$(dirname "$0")/.."
rm -rf demo-run
cp -r examples/demo-board demo-run
(cd demo-run && ../build/quorvale)
echo
build/quorvale --show demo-run/BULLETIN.ANS
echo
cat <<TEXT
The demo board ran in demo-run/ (a scratch copy of examples/demo-board/):
  demo-run/BULLETIN.ANS, demo-run/BULLETIN.BBS  the main bulletin (ANSI and ASCII, code page 437)
  demo-run/TOP*.ANS, demo-run/TOP*.BBS          list bulletins named in QUORVALE.CFG
  demo-run/Quorvale.Dat, demo-run/DAT1.pas ...  the running totals (DAT*.pas are hidden between runs)
  demo-run/TRIBBS/CALLERS.LOG                   TriBBS's main caller log, with the analysed log appended
Run it again with totals kept:  (cd demo-run && ../build/quorvale /A)
Show a bulletin again:          build/quorvale --show demo-run/TOPUP.ANS
TEXT
