#!/usr/bin/env bash
# Makes sure the Debian packages that the build needs are installed.
# As root it installs what is missing; otherwise it names the packages and stops.
# Packages that only the tests use (a browser and HTML Tidy for the web-export
# tests, python3 for reading PNG files) are installed as root too; without them the build
# still works and those tests say that they were skipped.
set -euo pipefail

missing=()
test_missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v make >/dev/null 2>&1 || missing+=(make)
if [ ! -f /usr/include/gtest/gtest.h ] && [ ! -f /usr/local/include/gtest/gtest.h ]; then
  missing+=(libgtest-dev)
fi
[ -f /usr/include/ansilove.h ] || missing+=(libansilove-dev)
command -v chromium >/dev/null 2>&1 || test_missing+=(chromium)
[ -x /usr/bin/python3 ] || test_missing+=(python3)
[ -x /usr/bin/tidy ] || test_missing+=(tidy)
for extra in "$@"; do
  case "$extra" in
    clang) command -v clang++ >/dev/null 2>&1 || missing+=(clang) ;;
    *) dpkg -s "$extra" >/dev/null 2>&1 || missing+=("$extra") ;;
  esac
done

[ ${#missing[@]} -eq 0 ] && [ ${#test_missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "installing: ${missing[*]} ${test_missing[*]}"
  apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
  if [ ${#test_missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${test_missing[@]}" >/dev/null ||
      echo "could not install the test packages ${test_missing[*]}: their tests will be skipped" >&2
  fi
elif [ ${#missing[@]} -eq 0 ]; then
  echo "for every test, also install: ${test_missing[*]} (sudo apt-get install ${test_missing[*]})" >&2
else
  echo "missing packages: ${missing[*]} (install them with: sudo apt-get install ${missing[*]})" >&2
  exit 1
fi
