// The run driver: the program's one control flow, from the banner to the
// hand-over of the caller log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvale {

// The wall time of one step of a run: the set-up (everything before the
// analysis), a phase, or the closing housekeeping.
struct StepTime {
  const char* name;
  double seconds;
  bool beside = false;  // a phase that ran beside others: its own time, within the next step
};

// Runs the program with the DOS-style arguments (the GNU options already
// taken out) and returns the exit code. Failures are thrown as Failure.
// When `timings` is given, it receives the steps of a complete run in their
// order: the set-up, each phase that ran, the housekeeping; with more than
// one job, the phases after the analysis run side by side and are followed
// by the step "phases side by side", their wall time together.
// How a run spreads its work: `jobs` threads side by side (1: everything on
// the calling thread) and the size of the pieces of the caller log (0: by
// its size).
struct RunSpread {
  unsigned jobs = 1;
  std::uint64_t pieceBytes = 0;
};

int runQuorvale(const std::vector<std::string>& args, std::vector<StepTime>* timings = nullptr,
                const RunSpread& spread = {});

// The report of --timings: a heading, one line per step with its seconds,
// and the whole run.
std::string formatTimings(const std::vector<StepTime>& timings);

}  // namespace quorvale
