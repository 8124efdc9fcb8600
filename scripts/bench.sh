#!/usr/bin/env bash
# Benchmark of a whole run on a large synthetic board.
#
# Builds the optimised program, generates (or reuses) a board under
# bench-data/ with the repository's generator, runs the program once on a
# scratch copy with every phase and --timings, and prints from that run the
# time of each step, the analysis throughput against `wc -l` on the same log
# (measured here, best of 3, from the page cache), the whole run's wall time
# and its peak memory. A second board with the same users and items but a
# log a quarter as long shows whether peak memory follows the log's length.
#
#   scripts/bench.sh            (or: make bench)
#
# BENCH_SIZE_MB (default 200) sets the size of the large caller log; JOBS the
# parallel build jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."

size_mb="${BENCH_SIZE_MB:-200}"
users=50000
files=100000
doors=5000
conferences=500
seed=1
jobs="${JOBS:-4}"

scripts/ensure-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUORVALE_BENCH=ON >/dev/null
cmake --build build -j "$jobs" --target quorvale generate_board run_measured >/dev/null
program="$PWD/build/quorvale"
measured="$PWD/build/bench/run_measured"
data="$PWD/bench-data"
mkdir -p "$data"

# Generates board NAME with a caller log of SIZE MB, unless bench-data/NAME
# was generated with the same parameters by the same generator source.
make_board() {
  local name="$1" size="$2"
  local stamp="generate_board --size-mb $size --users $users --files $files --doors $doors"
  stamp+=" --conferences $conferences --seed $seed"
  stamp+=" source $(sha256sum bench/generate_board.cpp | cut -d' ' -f1)"
  if [ -f "$data/$name.parameters" ] && [ "$(cat "$data/$name.parameters")" = "$stamp" ] &&
    [ -d "$data/$name" ]; then
    echo "reusing bench-data/$name"
    return
  fi
  rm -rf "${data:?}/$name" "$data/$name.parameters"
  build/bench/generate_board --out "$data/$name" --size-mb "$size" --users "$users" \
    --files "$files" --doors "$doors" --conferences "$conferences" --seed "$seed"
  echo "$stamp" >"$data/$name.parameters"
}

# value KEY FILE: the value of "KEY value" in a run_measured report.
value() {
  awk -v key="$1" '$1 == key { print $2 }' "$2"
}

# Runs the program with every phase on a scratch copy of board NAME; leaves
# the report in bench-data/NAME.report and the timings in NAME.timings.
run_board() {
  local name="$1"
  rm -rf "$data/scratch"
  cp -r "$data/$name" "$data/scratch"
  # The copy's dirty pages would otherwise be written out by the first
  # fsync of the run and be counted in its time.
  sync
  if ! (cd "$data/scratch" &&
    "$measured" "$data/$name.report" "$program" --timings >/dev/null 2>"$data/$name.timings"); then
    echo "the run on bench-data/$name failed:" >&2
    cat "$data/$name.timings" >&2
    exit 1
  fi
  # What the tables held: entries of the data files (after their two header
  # lines) and the new users shown by the general usage section.
  (cd "$data/scratch" &&
    printf "%d users, %d files, %d doors, %d new users" $(($(wc -l <DAT1.pas) - 2)) \
      $(($(wc -l <DAT2.pas) - 2)) $(($(wc -l <DAT3.pas) - 2)) "$(wc -l <NewUsers.dat)") \
    >"$data/$name.entries"
  rm -rf "$data/scratch"
}

quarter_mb=$(awk -v s="$size_mb" 'BEGIN { printf "%g", s / 4 }')
make_board full "$size_mb"
make_board quarter "$quarter_mb"

log="$data/full/TRIBBS/MWORK/CALLERS.LOG"
log_bytes=$(stat -c %s "$log")

# wc -l on the log, best of 3, after one read that brings it into the page cache.
cat "$log" >/dev/null
best_wc=""
for _ in 1 2 3; do
  "$measured" "$data/wc.report" wc -l "$log" >/dev/null
  seconds=$(value seconds "$data/wc.report")
  best_wc=$(awk -v a="$seconds" -v b="${best_wc:-$seconds}" 'BEGIN { print (a < b ? a : b) }')
done

run_board full
run_board quarter

analysis=$(awk '$0 ~ /^  caller-log analysis / { print $NF }' "$data/full.timings")
awk -v bytes="$log_bytes" -v analysis="$analysis" -v wc="$best_wc" \
  -v whole="$(value seconds "$data/full.report")" \
  -v peak="$(value maxrss_kb "$data/full.report")" \
  -v quarter_peak="$(value maxrss_kb "$data/quarter.report")" \
  -v quarter_bytes="$(stat -c %s "$data/quarter/TRIBBS/MWORK/CALLERS.LOG")" \
  -v entries="$(cat "$data/full.entries")" -v quarter_entries="$(cat "$data/quarter.entries")" \
  -v cores="$(nproc)" -v users="$users" -v files="$files" -v doors="$doors" \
  -v conferences="$conferences" '
  BEGIN {
    mb = bytes / 1048576
    printf "\nmachine: %d cores (the program runs on one)\n", cores
    printf "board: caller log %.1f MB, %d users, %d files, %d doors, %d conferences\n",
      mb, users, files, doors, conferences
    print "\ntime of each step (seconds, from --timings):"
  }
  /^  / { print }
  END {
    printf "\nanalysis:         %8.1f MB/s  (%.3f s)\n", mb / analysis, analysis
    printf "wc -l:            %8.1f MB/s  (%.3f s, best of 3)\n", mb / wc, wc
    printf "analysis / wc -l: %8.3f\n", wc / analysis
    printf "whole run:        %8.3f s wall\n", whole
    printf "peak memory:      %8d kB  (maxrss, %.1f MB log; tables: %s)\n", peak, mb, entries
    printf "                  %8d kB  (maxrss, %.1f MB log; tables: %s)\n", quarter_peak,
      quarter_bytes / 1048576, quarter_entries
  }' "$data/full.timings"
