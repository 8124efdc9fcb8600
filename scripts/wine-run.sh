#!/usr/bin/env bash
# Runs a Windows program of the cross-build under Wine, as ctest's emulator
# (cmake/windows_tests.cmake): in the Wine prefix PREFIX (made on first use,
# 64-bit only), with Wine's own messages off.
#
#   scripts/wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
prefix="${1:?usage: scripts/wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]}"
shift
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
mkdir -p "$prefix"
export WINEPREFIX="$(cd "$prefix" && pwd)" WINEARCH=win64 WINEDEBUG=-all
exec "$wine" "$@"
