#!/usr/bin/env bash
# CI: every C++ file of the repository is formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null 2>&1 || scripts/ensure-deps.sh clang-format
if ! git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror; then
  echo "check-format: run clang-format -i on the files named above" >&2
  exit 1
fi
echo "check-format: every C++ file is formatted"
