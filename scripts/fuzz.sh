#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS seconds
# (default 30) on its corpus in fuzz/corpus/NAME. A crash fails the script
# and leaves the input that caused it in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
scripts/ensure-deps.sh clang libclang-rt-14-dev
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORVALE_FUZZ=ON -DQUORVALE_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all" >/dev/null
cmake --build build-fuzz -j "$(nproc)" >/dev/null
status=0
for target in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$target" _fuzz)
  corpus="fuzz/corpus/$name"
  mkdir -p "$corpus"
  work=$(mktemp -d)
  echo "fuzzing $name for ${seconds}s"
  # New inputs go to a scratch folder, so the committed corpus stays small.
  if ! (cd build-fuzz && "../$target" -max_total_time="$seconds" -max_len=4096 \
        -print_final_stats=0 "$work" "../$corpus" >"fuzz-$name.log" 2>&1); then
    echo "fuzz target $name failed; see build-fuzz/fuzz-$name.log" >&2
    tail -30 "build-fuzz/fuzz-$name.log" >&2
    status=1
  fi
  rm -rf "$work"
done
exit $status
