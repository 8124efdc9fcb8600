#!/usr/bin/env bash
# make windows-test: cross-builds the tests of the Windows build
# (cmake/windows_tests.cmake says which) in build-windows/ and runs them
# under Wine with ctest. Of ctest's output only the failing tests and the
# summary are shown; the last line is "N passed, M failed, K skipped"
# (a test skips itself, saying why, where only real Windows can run it), and the exit
# code is non-zero when the build or a test failed.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
dir=build-windows
scripts/ensure-deps.sh g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev tcl wine64 libgtest-dev || exit 1
scripts/sqlite-amalgamation.sh "$dir/sqlite" || exit 1
log="$dir/check-build.log"
echo "Windows (Wine): building in $dir/"
if ! { cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUORVALE_TESTS=ON -DQUORVALE_WERROR=ON \
  -DQUORVALE_SQLITE_AMALGAMATION="$PWD/$dir/sqlite" &&
  cmake --build "$dir" -j "$jobs" --target quorvale_tests; } >"$log" 2>&1; then
  grep -E -A5 'error|Error' "$log" | head -60
  echo "Windows (Wine): the build failed; the whole log is $log"
  echo "0 passed, 1 failed"
  exit 1
fi
out="$dir/check-tests.log"
(cd "$dir" && ctest --output-on-failure -j "$jobs") >"$out" 2>&1
grep -v -E '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$|^Test project ' \
  "$out" | sed -e '/^$/N;/^\n$/D'
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$out" | tail -1)
if [ -z "$summary" ]; then
  echo "Windows (Wine): ctest gave no summary; see $out"
  echo "0 passed, 1 failed"
  exit 1
fi
bad=$(echo "$summary" | sed -E 's/^[0-9]+% tests passed, ([0-9]+) tests? failed.*/\1/')
total=$(echo "$summary" | sed -E 's/.* out of ([0-9]+).*/\1/')
# The tests that skip themselves where they cannot run (their message says why).
skipped=$(grep -c -E '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$out")
echo "$((total - bad - skipped)) passed, $bad failed, $skipped skipped"
[ "$bad" = 0 ]
