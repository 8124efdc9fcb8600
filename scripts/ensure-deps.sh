#!/usr/bin/env bash
# Makes sure the Debian packages that the build needs are installed: with no
# arguments those of `make` (cmake, g++, make, and the libraries the
# program uses: nlohmann's JSON headers, libansilove, libxxhash, libsqlite3 and zlib); each argument
# names one more package that a target needs (libgtest-dev and mandoc for
# the tests, dpkg-dev and file for the package, clang for fuzzing,
# g++-mingw-w64-x86-64-posix, dpkg-dev and tcl for make windows, ...).
# "--tests" stands for the packages that only the tests use (the build never
# needs them): python3-jsonschema checks the JSON export, chromium and tidy
# the web export.
# As root it installs what is missing; otherwise it names the packages and stops.
set -euo pipefail

test_packages=(python3 python3-jsonschema chromium tidy)

missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v make >/dev/null 2>&1 || missing+=(make)
[ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
[ -f /usr/include/ansilove.h ] || missing+=(libansilove-dev)
[ -f /usr/include/xxhash.h ] || missing+=(libxxhash-dev)
[ -f /usr/include/sqlite3.h ] || missing+=(libsqlite3-dev)
[ -f /usr/include/zlib.h ] || missing+=(zlib1g-dev)
extras=()
for extra in "$@"; do
  case "$extra" in
    --tests) extras+=("${test_packages[@]}") ;;
    *) extras+=("$extra") ;;
  esac
done
for extra in "${extras[@]}"; do
  case "$extra" in
    clang) command -v clang++ >/dev/null 2>&1 || missing+=(clang) ;;
    chromium) command -v chromium >/dev/null 2>&1 || missing+=(chromium) ;;
    libgtest-dev)
      [ -f /usr/include/gtest/gtest.h ] || [ -f /usr/local/include/gtest/gtest.h ] ||
        missing+=(libgtest-dev) ;;
    *) dpkg -s "$extra" >/dev/null 2>&1 || missing+=("$extra") ;;
  esac
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "missing packages: ${missing[*]} (install them with: sudo apt-get install ${missing[*]})" >&2
  exit 1
fi
