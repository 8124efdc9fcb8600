#!/usr/bin/env bash
# CI check of `make demo` as a newcomer follows it: every file its closing
# list names exists under that name (exact case), and the commands of its
# second-night hint, run as printed, count the new night on top of the first
# without counting the first again.
#
#   scripts/check-demo.sh        (after make; uses build/quorvale)
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "check-demo: $*" >&2
  exit 1
}

out=$(scripts/demo.sh </dev/null)
hint=$(sed -n '/^The demo board ran in demo-run/,$p' <<<"$out")
[ -n "$hint" ] || fail "the demo printed no list of its files"

# Every path the list names, globs expanded; a name in another case fails.
named=0
for path in $(grep -oE 'demo-run/[A-Za-z0-9_./*-]+' <<<"$hint" | sed -e 's/[.,:]$//' | sort -u); do
  [ "$path" = demo-run/ ] && continue
  matches=$(compgen -G "$path" || true)
  [ -n "$matches" ] || fail "the demo names $path, which is not on disk (ls -R demo-run)"
  named=$((named + 1))
done
[ $named -ge 5 ] || fail "the demo names only $named files"

# The second night, exactly as the hint prints it.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp demo-run/TRIBBS/MWORK/CALLERS.LOG "$scratch/first.log"
cp demo-run/TRIBBS/Callers.log "$scratch/main-before.log"
calls_before=$(grep -a -oE 'Remote Calls\.+: +[0-9]+' demo-run/BULLETIN.BBS | grep -oE '[0-9]+$')
commands=$(sed -n '/^A second night/,$p' <<<"$hint" | sed -n 's/^  //p')
[ -n "$commands" ] || fail "the demo gives no commands for a second night"
bash -euo pipefail -c "$commands" >/dev/null
second=demo-run/TRIBBS/MWORK/CALLERS.LOG
! cmp -s "$second" "$scratch/first.log" || fail "the second night analyses the first night's log again"
cat "$scratch/main-before.log" "$second" | cmp -s - demo-run/TRIBBS/Callers.log ||
  fail "the main caller log is not the first night followed by the second"
calls_after=$(grep -a -oE 'Remote Calls\.+: +[0-9]+' demo-run/BULLETIN.BBS | grep -oE '[0-9]+$')
remote_second=$(grep -a -cE ' logged on at .* at [1-9][0-9]*E? baud' "$second")
[ "$calls_after" -eq $((calls_before + remote_second)) ] ||
  fail "remote calls went from $calls_before to $calls_after, the second night has $remote_second"
echo "make demo: the $named paths it names exist; its second night adds $remote_second remote calls ($calls_before to $calls_after), nothing counted twice"
