#!/usr/bin/env bash
# make check: builds the tests quietly and runs them twice, in the Release
# build (build/) and under ASan + UBSan (build-asan/). Of ctest's output only
# the failing tests (with their output) and each run's summary are shown;
# the last line is "N passed, M failed" over both runs, and the exit code is
# non-zero when anything failed (a build included).
#
#   scripts/check.sh [all|release|asan|tsan]  (make check, make test, make asan, make tsan)
#
# tsan, which CI runs after make check, builds under ThreadSanitizer
# (build-tsan/) and runs the tests of the concurrent code and the
# whole-program tests on 1, 2 and 15 jobs; TSAN_FILTER, a ctest regular
# expression, runs others instead.
#
# JOBS sets the parallel build and test jobs (default: the number of cores).
set -uo pipefail
cd "$(dirname "$0")/.."
which="${1:-all}"
jobs="${JOBS:-$(nproc)}"
scripts/ensure-deps.sh --tests libgtest-dev mandoc || exit 1

passed=0
failed=0

# The ThreadSanitizer run: the suites of the code that runs on several
# threads, and every whole-program test on 1, 2 and 15 jobs.
tsan_filter="${TSAN_FILTER:-^(BlockStream|TaskLine|RunInOrder|TextCopy|ChildStage|Transaction|UserStore|TopUsers|ItemPhases|ReadEntries|Extracts|StateFields|AnalysisInPieces|ParallelRun|jobs1|jobs2|jobs15)\.}"

# run_suite DIR LABEL CTEST-REGEX CMAKE-ARGS...: configures and builds DIR
# with the tests, runs ctest on the tests that match CTEST-REGEX (all when
# it is empty), and adds its counts to the totals.
run_suite() {
  local dir="$1" label="$2" filter="$3"
  shift 3
  local log="$dir/check-build.log"
  mkdir -p "$dir"
  echo "$label: building in $dir/"
  if ! { cmake -S . -B "$dir" -DQUORVALE_TESTS=ON -DQUORVALE_WERROR=ON "$@" && cmake --build "$dir" -j "$jobs"; } \
    >"$log" 2>&1; then
    grep -E -A5 'error|Error' "$log" | head -60
    echo "$label: the build failed; the whole log is $log"
    failed=$((failed + 1))
    return
  fi
  echo "$label: running the tests"
  local out="$dir/check-tests.log"
  (cd "$dir" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    TSAN_OPTIONS=second_deadlock_stack=1 \
    ctest --output-on-failure -j "$jobs" ${filter:+-R "$filter"}) >"$out" 2>&1
  # The passing tests' lines are left out; failures, their output and the
  # summary stay.
  grep -v -E '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$|^Test project ' \
    "$out" | sed -e '/^$/N;/^\n$/D'
  local summary total bad
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$out" | tail -1)
  if [ -z "$summary" ]; then
    echo "$label: ctest gave no summary; see $out"
    failed=$((failed + 1))
    return
  fi
  bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

case "$which" in
  all | release) run_suite build "Release" "" -DCMAKE_BUILD_TYPE=Release ;;
esac
case "$which" in
  all | asan) run_suite build-asan "ASan+UBSan" "" -DCMAKE_BUILD_TYPE=Debug -DQUORVALE_SANITIZE=ON ;;
esac
case "$which" in
  tsan) run_suite build-tsan "TSan" "$tsan_filter" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVALE_SANITIZE_THREAD=ON ;;
esac

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
