#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS seconds
# (default 60) on its corpus in fuzz/corpus/NAME. A crash, a sanitizer
# report, a failed check or an input that runs for more than 10 seconds
# fails the script and leaves the input that caused it in build-fuzz/.
# JOBS sets the parallel build jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/ensure-deps.sh clang libclang-rt-14-dev
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORVALE_FUZZ=ON -DQUORVALE_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all" >/dev/null
cmake --build build-fuzz -j "${JOBS:-$(nproc)}" >/dev/null
root="$PWD"
status=0
for target in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$target" _fuzz)
  corpus="fuzz/corpus/$name"
  mkdir -p "$corpus"
  work=$(mktemp -d)
  echo "fuzzing $name for ${seconds}s"
  # New inputs go to a scratch folder, so the committed corpus stays small.
  # Targets that work on files run each input in a scratch directory of
  # their own, so every path handed to the fuzzer is absolute.
  if ! (cd build-fuzz && "$root/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        -artifact_prefix="$root/build-fuzz/" -print_final_stats=0 "$work" "$root/$corpus" \
        >"fuzz-$name.log" 2>&1); then
    echo "fuzz target $name failed; see build-fuzz/fuzz-$name.log" >&2
    tail -30 "build-fuzz/fuzz-$name.log" >&2
    status=1
  fi
  rm -rf "$work"
done
exit $status
