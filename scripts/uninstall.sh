#!/usr/bin/env bash
# `make uninstall`: removes what `make install` put in place, as CMake's
# manifest of that install lists it (under the same DESTDIR), then the
# directories of share/doc/quorvale that it leaves empty. Other directories
# (bin, share/man/man1) stay, as other programs use them.
#
#   scripts/uninstall.sh MANIFEST [DESTDIR]
set -euo pipefail
manifest="$1"
destdir="${2:-}"
if [ ! -f "$manifest" ]; then
  echo "uninstall: $manifest: not found (make install writes it): nothing removed" >&2
  exit 1
fi
directories=()
while IFS= read -r path || [ -n "$path" ]; do  # its last line has no line feed
  [ -n "$path" ] || continue
  if [ -e "$destdir$path" ] || [ -L "$destdir$path" ]; then
    rm -f "$destdir$path"
    echo "removed $destdir$path"
  fi
  case "$path" in
    */share/doc/quorvale/*) directories+=("$(dirname "$destdir$path")") ;;
  esac
done <"$manifest"
# The deepest first, so that share/doc/quorvale goes after its doc/ and examples/.
if [ ${#directories[@]} -gt 0 ]; then
  for directory in $(printf '%s\n' "${directories[@]}" | sort -u -r); do
    rmdir --ignore-fail-on-non-empty "$directory" 2>/dev/null || true
  done
fi
