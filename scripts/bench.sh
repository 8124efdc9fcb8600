#!/usr/bin/env bash
# Benchmark of a whole run on a large synthetic board.
#
# Builds the optimised program, generates (or reuses) a board under
# bench-data/ with the repository's generator, runs the program on scratch
# copies with every phase and --timings, with --jobs=1 and with the default
# jobs (every CPU the process may use), and prints from the fastest of three
# runs of each the time of each step, the analysis throughput against
# `wc -l` on the same log, the whole run's wall time against `cat LOG > FILE`
# of the same log (each measured here, best of 3, from the page cache) and
# peak memory; then the same runs with --json and with --html, best of 3,
# and what each export adds to the run's time and peak memory.
# A second board with the same users and items but a log a quarter as long
# shows whether peak memory follows the log's length.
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

# Runs the program with every phase and the options given on a scratch copy
# of board NAME; leaves the report in bench-data/RUN.report and the timings
# in RUN.timings.
run_board() {
  local name="$1" run="$2"
  shift 2
  rm -rf "$data/scratch"
  cp -r "$data/$name" "$data/scratch"
  # The copy's dirty pages would otherwise be written out by the first
  # fsync of the run and be counted in its time.
  sync
  if ! (cd "$data/scratch" &&
    "$measured" "$data/$run.report" "$program" --timings "$@" >/dev/null 2>"$data/$run.timings"); then
    echo "the run on bench-data/$name failed:" >&2
    cat "$data/$run.timings" >&2
    exit 1
  fi
  # What the tables held: entries of the data files (after their two header
  # lines) and the new users shown by the general usage section.
  (cd "$data/scratch" &&
    printf "%d users, %d files, %d doors, %d new users" $(($(wc -l <DAT1.pas) - 2)) \
      $(($(wc -l <DAT2.pas) - 2)) $(($(wc -l <DAT3.pas) - 2)) "$(wc -l <NewUsers.dat)") \
    >"$data/$run.entries"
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

# cat LOG > FILE on the same log, best of 3: the floor of reading the log
# once and writing it once.
best_cat=""
for _ in 1 2 3; do
  "$measured" "$data/cat.report" sh -c 'cat "$1" >"$2"' sh "$log" "$data/cat.copy"
  seconds=$(value seconds "$data/cat.report")
  best_cat=$(awk -v a="$seconds" -v b="${best_cat:-$seconds}" 'BEGIN { print (a < b ? a : b) }')
  rm -f "$data/cat.copy"
done

# The whole runs on the large board, best of 3 like the copy: the fastest
# run's report and timings are kept.
best_run() {
  local run="$1"
  shift
  local best=""
  for try in 1 2 3; do
    run_board full "$run.try$try" "$@"
    local seconds
    seconds=$(value seconds "$data/$run.try$try.report")
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$seconds
      for kind in report timings entries; do cp "$data/$run.try$try.$kind" "$data/$run.$kind"; done
    fi
  done
  rm -f "$data/$run".try*
}
best_run full-1 --jobs=1
best_run full
# The exports after the same run: what --json and --html add to it.
best_run full-json --json "$data/bench-export.json"
best_run full-html --html "$data/bench-export-site"
best_run full-1-json --jobs=1 --json "$data/bench-export.json"
best_run full-1-html --jobs=1 --html "$data/bench-export-site"
rm -rf "$data/bench-export.json" "$data/bench-export-site"
run_board quarter quarter

cores=$(nproc)
printf "\nmachine: %d cores (the process may use %d)\n" "$(nproc --all)" "$cores"
printf "board: caller log %.1f MB, %d users, %d files, %d doors, %d conferences\n" \
  "$(awk -v b="$log_bytes" 'BEGIN { print b / 1048576 }')" "$users" "$files" "$doors" "$conferences"
for run in full-1 full; do
  if [ "$run" = full-1 ]; then
    printf "\ntime of each step with --jobs=1 (seconds, from --timings):\n"
  else
    printf "\ntime of each step with the default jobs, %d (seconds, from --timings):\n" "$cores"
  fi
  grep '^  ' "$data/$run.timings"
done

analysis_1=$(awk '$0 ~ /^  caller-log analysis / { print $NF }' "$data/full-1.timings")
analysis=$(awk '$0 ~ /^  caller-log analysis / { print $NF }' "$data/full.timings")
awk -v bytes="$log_bytes" -v analysis="$analysis" -v analysis_1="$analysis_1" -v wc="$best_wc" \
  -v copy="$best_cat" -v cores="$cores" \
  -v whole="$(value seconds "$data/full.report")" \
  -v whole_1="$(value seconds "$data/full-1.report")" \
  -v peak="$(value maxrss_kb "$data/full.report")" \
  -v peak_1="$(value maxrss_kb "$data/full-1.report")" \
  -v quarter_peak="$(value maxrss_kb "$data/quarter.report")" \
  -v quarter_bytes="$(stat -c %s "$data/quarter/TRIBBS/MWORK/CALLERS.LOG")" \
  -v entries="$(cat "$data/full.entries")" -v quarter_entries="$(cat "$data/quarter.entries")" '
  BEGIN {
    mb = bytes / 1048576
    printf "\nanalysis, 1 job:    %8.1f MB/s  (%.3f s)\n", mb / analysis_1, analysis_1
    printf "analysis, %2d jobs:  %8.1f MB/s  (%.3f s)\n", cores, mb / analysis, analysis
    printf "wc -l:              %8.1f MB/s  (%.3f s, best of 3)\n", mb / wc, wc
    printf "analysis / wc -l:   %8.3f with 1 job, %.3f with %d\n", wc / analysis_1, wc / analysis,
      cores
    printf "cat LOG > FILE:     %8.3f s  (best of 3)\n", copy
    printf "whole run, 1 job:   %8.3f s wall  (%.2f times the copy, best of 3)\n", whole_1,
      whole_1 / copy
    printf "whole run, %2d jobs: %8.3f s wall  (%.2f times the copy, best of 3)\n", cores, whole,
      whole / copy
    printf "peak memory:        %8d kB  (maxrss, %d jobs, %.1f MB log; tables: %s)\n", peak,
      cores, mb, entries
    printf "                    %8d kB  (maxrss, %d jobs, %.1f MB log; tables: %s)\n",
      quarter_peak, cores, quarter_bytes / 1048576, quarter_entries
    printf "                    %8d kB  (maxrss, 1 job, %.1f MB log)\n", peak_1, mb
  }'
# The exports: each run's wall time and peak memory against the run alone,
# with the default jobs and with one.
for run in full full-1; do
  run_jobs=$cores
  [ "$run" = full-1 ] && run_jobs=1
  for export in json html; do
    awk -v name="--$export" -v whole="$(value seconds "$data/$run.report")" \
      -v with="$(value seconds "$data/$run-$export.report")" \
      -v peak="$(value maxrss_kb "$data/$run.report")" \
      -v with_peak="$(value maxrss_kb "$data/$run-$export.report")" -v jobs="$run_jobs" '
      BEGIN {
        printf "run with %-7s     %8.3f s wall  (%+.1f %% of the run, %d jobs, best of 3)\n", name,
          with, 100 * (with - whole) / whole, jobs
        printf "                    %8d kB  (maxrss; the run alone %d kB)\n", with_peak, peak
      }'
  done
done
