#!/usr/bin/env bash
# CI check of what a sysop installs: `make install` with PREFIX and DESTDIR,
# and the Debian package of `make package` (its control fields, its contents
# listed by `dpkg-deb -c`, and the packaged program run from a `dpkg -x`
# unpacking). The expected tree is the one scripts/check-install.sh knows.
#
#   scripts/check-package.sh        (JOBS sets the parallel build jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check-package: $*" >&2
  exit 1
}

version=$(sed -nE 's/^project\(quorvale VERSION ([0-9.]+) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt"

# `make` configures the program alone: no test library is looked for.
cmake -S . -B "$scratch/plain" -DCMAKE_BUILD_TYPE=Release >/dev/null
! grep -qi gtest "$scratch/plain/CMakeCache.txt" || fail "a plain configuration looks for GoogleTest"
[ "$(make -s -C "$scratch/plain" help | grep -c -E 'quorvale_tests|generate_board')" = 0 ] ||
  fail "a plain configuration has test or benchmark targets"
echo "plain configuration (make): no test library looked for, no test or benchmark targets"

# make install, as a sysop or a distribution's build would call it.
make install JOBS="$jobs" PREFIX=/opt/quorvale DESTDIR="$scratch/install" >/dev/null
scripts/check-install.sh --tree "$scratch/install" /opt/quorvale
echo "make install PREFIX=/opt/quorvale DESTDIR=...: tree, modes and contents as expected"

# make package
rm -rf build-package/package
make package JOBS="$jobs" >/dev/null
debs=(build-package/package/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package, found: ${debs[*]}"
deb="${debs[0]}"
[ "$(basename "$deb")" = "quorvale_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "unexpected file name $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quorvale ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), CMake says $version"
[[ "$(field Maintainer)" =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for library in libc6 libstdc++6; do
  [[ "$depends" == *"$library ("* ]] || fail "Depends lacks $library (dpkg-shlibdeps): $depends"
done
# Loaded by name when the first screen picture is drawn.
[[ "$depends" == *libansilove1* ]] || fail "Depends lacks libansilove1: $depends"

# The contents, as dpkg-deb -c lists them: "MODE OWNER SIZE DATE TIME ./PATH".
listed=$(dpkg-deb -c "$deb" | awk '{ path = $6; sub(/^\.\//, "", path); sub(/\/$/, "", path);
  if (path != "") print $1, path }' | LC_ALL=C sort -k2)
want=$(scripts/check-install.sh --list /usr | LC_ALL=C sort -k2)
if [ "$listed" != "$want" ]; then
  diff <(echo "$want") <(echo "$listed") >&2 || true
  fail "the package's contents differ from the expected tree (< expected, > packaged)"
fi
owners=$(dpkg-deb -c "$deb" | awk '{ print $2 }' | sort -u)
[ "$owners" = root/root ] || fail "files not owned by root/root: $owners"

# The packaged program, unpacked without installing.
dpkg -x "$deb" "$scratch/unpacked"
said=$("$scratch/unpacked/usr/bin/quorvale" --version | head -1)
[ "$said" = "quorvale $version" ] || fail "the packaged program says '$said'"
scripts/check-install.sh --tree "$scratch/unpacked" /usr
echo "$deb: control fields, dpkg-deb -c contents and the unpacked program ('$said') as expected"

# The packaged program has no fault hook: QUORVALE_FAULT, which would kill a
# test build at its first file operation, changes nothing, and the program
# does not even name it.
cp -r examples/demo-board "$scratch/board"
(cd "$scratch/board" && QUORVALE_FAULT="1:kill" "$scratch/unpacked/usr/bin/quorvale" >/dev/null) ||
  fail "the packaged program stopped under QUORVALE_FAULT"
! grep -q QUORVALE_FAULT "$scratch/unpacked/usr/bin/quorvale" ||
  fail "the packaged program names QUORVALE_FAULT"
echo "the packaged program knows no QUORVALE_FAULT (no fault hook)"
