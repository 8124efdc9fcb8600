// The run driver: the program's one control flow, from the banner to the
// hand-over of the caller log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "callerlog/line_report.h"
#include "common/parallel.h"
#include "fs/host_file.h"

namespace quorvale {

// The wall time of one step of a run: the set-up (everything before the
// analysis), a phase, or the closing housekeeping.
struct StepTime {
  const char* name;
  double seconds;
  bool beside = false;  // a phase that ran beside others: its own time, within the next step
};

// The report of the caller-log lines that no rule matched: where it goes,
// and its summary line once it has been written.
struct UnrecognisedReport {
  std::string path;     // host path of the report
  std::string summary;  // one line, without its line end
  LineReport lines;     // what the analysis noted of the log's lines
};

// What the GNU options ask of a run.
struct RunChoices {
  bool recount = false;          // --recount: count a log that was counted already
  bool rotate = false;           // --rotate: the commit removes the counted bytes from the log
  std::uint64_t pieceBytes = 0;  // --chunk-bytes: the pieces of the caller log (0: by its size)
  // The exports' paths, which the board check refuses when they name a
  // file of the board (--json, --unrecognised, --html); empty: none.
  std::string json;
  std::string unrecognised;
  std::string html;
};

// The journal of the run's commit, in the data directory.
constexpr const char* kJournalFile = "Quorvale.Jnl";

// Runs the program with the DOS-style arguments (the GNU options already
// taken out) and returns the exit code. Failures are thrown as Failure.
// The run holds the lock of its board (the data directory) throughout,
// completes an unfinished commit first, and changes the board only by its
// commit (fs/commit.h). When `timings` is given, it receives the
// steps of a complete run in their order: the set-up, each phase that ran,
// the housekeeping (and the report of unrecognised lines when one is asked
// for); with more than one job, the phases after the analysis run side by
// side and are followed by the step "phases side by side", their wall time
// together. When `unrecognised` is given, its report is written once the
// board's files are complete. Every piece of the run's work runs on the
// threads of `pool`.
int runQuorvale(WorkPool& pool, const std::vector<std::string>& args,
                const RunChoices& choices = {}, std::vector<StepTime>* timings = nullptr,
                UnrecognisedReport* unrecognised = nullptr);

// For --show and --no-run in a board's data directory (one that holds
// QUORVALE.CFG): takes the board's lock shared with other readers, so that
// no run changes the board meanwhile, and refuses a board whose last run
// left its commit unfinished (Quorvale.Jnl), which the next run completes;
// either stops with exit code 2. Elsewhere nothing is locked. The lock is
// held while the returned file is open.
host::File lockBoardForReading();

// The report of --timings: a heading, one line per step with its seconds,
// and the whole run.
std::string formatTimings(const std::vector<StepTime>& timings);

}  // namespace quorvale
