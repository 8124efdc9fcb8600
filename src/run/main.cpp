// quorvale: caller statistics and bulletins for a TriBBS board.
//
// The command line is parsed first (run/options.h): --help and --version
// print and exit without touching any file, a command line that cannot be
// used stops with exit 2 before anything else happens, -C changes the
// directory; --show shows a file and ends there; --check reports on the
// board and exits, touching nothing; otherwise the DOS switches go to the
// run driver. The exports (--json) are made after a complete run, or alone
// with --no-run: a run counts the night before they start, so an export that
// fails exits 2 with its message and the board keeps the night.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/failure.h"
#include "common/files.h"
#include "common/paths.h"
#include "common/text.h"
#include "publish/json_export.h"
#include "run/board_check.h"
#include "run/options.h"
#include "run/run_driver.h"
#include "show/show_command.h"

namespace {

// Writes "quorvale: MESSAGE" as one line on standard error, control bytes
// shown as "?" (messages may quote caller-written text).
void reportFailure(const std::string& message) {
  std::fprintf(stderr, "quorvale: %s\n", quorvale::printable(message).c_str());
}

// Makes the exports that the options ask for, from the board in the
// current directory as it is now.
// `lines`, when given, is what the run noted of the caller log's lines.
void makeExports(const quorvale::Options& options, const quorvale::LineReport* lines = nullptr) {
  if (!options.json.empty()) quorvale::exportJson(options.json, lines);
}

}  // namespace

int main(int argc, char** argv) {
  quorvale::CommandLine commandLine = quorvale::parseCommandLine(argc, argv);
  if (!commandLine.error.empty()) {
    reportFailure(commandLine.error);
    std::fputs("Try 'quorvale --help' for more information.\n", stderr);
    return quorvale::kFailureExitCode;
  }
  quorvale::Options& options = commandLine.options;
  if (options.help) {
    std::fputs(quorvale::helpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(quorvale::versionText().c_str(), stdout);
    return 0;
  }
  if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) {
    reportFailure(options.directory + ": cannot change to the directory: " + std::strerror(errno));
    return quorvale::kFailureExitCode;
  }
  if (!options.showFile.empty()) {
    try {
      return quorvale::showBulletin(options.showFile, options.colour);
    } catch (const quorvale::Failure& failure) {
      reportFailure(failure.what());
      return failure.exitCode;
    }
  }
  quorvale::setDriveMap(options.drives);
  if (options.check) {
    quorvale::BoardCheck check = quorvale::checkBoardForRun(options.switches);
    if (!options.quiet) std::fputs(quorvale::formatBoardCheck(check).c_str(), stdout);
    for (const quorvale::BoardProblem& problem : check.problems) reportFailure(problem.message);
    return check.problems.empty() ? 0 : quorvale::kFailureExitCode;
  }
  if (options.noRun) {
    try {
      makeExports(options);
    } catch (const quorvale::Failure& failure) {
      reportFailure(failure.what());
      return failure.exitCode;
    }
    return 0;
  }

  quorvale::console::start(options.quiet, options.colour);
  quorvale::console::restoreColoursOnSignals();
  int code;
  std::vector<quorvale::StepTime> timings;
  quorvale::UnrecognisedReport unrecognised{options.unrecognised, "", {}};
  try {
    code = quorvale::runQuorvale(options.switches, options.timings ? &timings : nullptr,
                                 options.unrecognised.empty() ? nullptr : &unrecognised);
  } catch (const quorvale::Failure& failure) {
    quorvale::console::finish();
    reportFailure(failure.what());
    return failure.exitCode;
  }
  quorvale::console::finish();
  if (!unrecognised.summary.empty()) std::fprintf(stderr, "%s\n", unrecognised.summary.c_str());
  if (options.timings) std::fputs(quorvale::formatTimings(timings).c_str(), stderr);
  if (code != 0) return code;
  try {
    makeExports(options, options.unrecognised.empty() ? nullptr : &unrecognised.lines);
  } catch (const quorvale::Failure& failure) {
    reportFailure(failure.what());
    return quorvale::kFailureExitCode;
  }
  return 0;
}
