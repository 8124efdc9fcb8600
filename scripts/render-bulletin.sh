#!/usr/bin/env bash
# Renders one screen of an ANSI bulletin to PNG with Debian's ansilove, as a
# caller's terminal shows it, at twice the size for today's screens: the
# screens are the parts between the "@CLS@" display codes, the other display
# codes are left out, and the colours set on earlier screens are carried
# over.
#
#   scripts/render-bulletin.sh BULLETIN.ANS SCREEN OUT.png
#
# The README's picture is made from the demo board's main bulletin:
#   make demo && scripts/render-bulletin.sh demo-run/BULLETIN.ANS 2 doc/bulletin.png
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: render-bulletin.sh BULLETIN.ANS SCREEN OUT.png" >&2; exit 2; }
"$(dirname "$0")/ensure-deps.sh" ansilove
bulletin="$1" screen="$2" out="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
perl -0777 -ne '
  my $n = '"$screen"';
  s/\@(MOREON|MOREOFF|MORE)\@//g;
  my @screens = split /\@CLS\@(?:\r\n)?/;
  die "render-bulletin: there is no screen $n\n" if $n < 1 || $n > $#screens;
  my $before = join "", @screens[0 .. $n - 1];
  my $colours = join "", ($before =~ /\e\[[0-9;]*m/g);
  print "\e[0m", $colours, $screens[$n];
' "$bulletin" >"$work/screen.ans"
ansilove -q -R 2 -o "$out" "$work/screen.ans" >/dev/null
echo "$out: screen $screen of $bulletin"
