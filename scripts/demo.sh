#!/usr/bin/env bash
# Runs quorvale on a scratch copy of the demo board and shows the main
# bulletin in the terminal: code page 437 turned into UTF-8, ANSI colours
# kept, TriBBS display codes (@CLS@, @MORE@, ...) left out for reading.
set -euo pipefail
cd "$(dirname "$0")/.."
rm -rf demo-run
cp -r examples/demo-board demo-run
(cd demo-run && ../build/quorvale)
echo
iconv -f CP437 -t UTF-8 demo-run/BULLETIN.ANS | sed -e 's/@MOREON@//g; s/@MOREOFF@//g; s/@MORE@//g; s/@CLS@//g' | tr -d '\r'
printf '\033[0m\n'
cat <<TEXT
The demo board ran in demo-run/ (a scratch copy of examples/demo-board/):
  demo-run/BULLETIN.ANS, demo-run/BULLETIN.BBS  the main bulletin (ANSI and ASCII, code page 437)
  demo-run/TOP*.ANS, demo-run/TOP*.BBS          list bulletins named in QUORVALE.CFG
  demo-run/Quorvale.Dat, demo-run/DAT1.pas ...  the running totals (DAT*.pas are hidden between runs)
  demo-run/TRIBBS/CALLERS.LOG                   TriBBS's main caller log, with the analysed log appended
  demo-run/Quorvale.Run                         what the run counted (doc/run-files.md)
Run it again with totals kept:  (cd demo-run && ../build/quorvale /A)
  (it says the log was counted already; /A --recount counts it a second time)
TEXT
