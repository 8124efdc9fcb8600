// quorvale: caller statistics and bulletins for a TriBBS board.
//
// The command line is parsed first (run/options.h): --help and --version
// print and exit without touching any file, a command line that cannot be
// used stops with exit 2 before anything else happens, -C changes the
// directory; --show shows a file and ends there; --history prints the
// history of the nights and ends there; --check reports on the
// board and exits, touching nothing; otherwise the DOS switches go to the
// run driver. The exports (--json, --html) follow a complete run, whose
// files are then in place: an export that fails ends with exit 2 and its
// message, and the night stays counted. With --no-run only the exports are
// made.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/console_output.h"
#include "common/failure.h"
#include "common/freed_memory.h"
#include "common/parallel.h"
#include "common/text.h"
#include "fs/files.h"
#include "fs/host_file.h"
#include "fs/paths.h"
#include "publish/json_export.h"
#include "publish/site_export.h"
#include "run/board_check.h"
#include "run/history_command.h"
#include "run/options.h"
#include "run/program_arguments.h"
#include "run/run_driver.h"
#include "show/show_command.h"

namespace {

// Writes "quorvale: MESSAGE" as one line on standard error, control bytes
// shown as "?" (messages may quote caller-written text).
void reportFailure(const std::string& message) {
  std::fprintf(stderr, "quorvale: %s\n", quorvale::printable(message).c_str());
}

// Makes the exports that the options ask for, from the board in the
// current directory as it is now, on the threads of `pool`; returns the
// exit code. `lines`, when given, is what the run noted of the caller
// log's lines.
int makeExports(const quorvale::Options& options, quorvale::WorkPool& pool,
                const quorvale::LineReport* lines = nullptr) {
  try {
    // After the run's commit, or without a run: the board's files as they
    // stand.
    quorvale::Stage inPlace = quorvale::Stage::inPlace();
    if (!options.json.empty()) quorvale::exportJson(inPlace, pool, options.json, lines);
    if (!options.htmlDirectory.empty()) quorvale::exportSite(inPlace, pool, options.htmlDirectory);
  } catch (const quorvale::Failure& failure) {
    reportFailure(failure.what());
    return failure.exitCode;
  }
  return 0;
}

// What the board check is asked besides the DOS switches.
quorvale::RunRequests requestsOf(const quorvale::Options& options) {
  return {options.rotate, options.json, options.unrecognised, options.htmlDirectory};
}

// --no-run: the exports alone, from the board as the last run left it,
// under the board's lock shared with other readers; an unfinished commit,
// or an export path that names a file of the board, is refused first.
int exportWithoutRun(const quorvale::Options& options) {
  quorvale::host::File lock;  // held until the exports are made
  try {
    lock = quorvale::lockBoardForReading();
    quorvale::Stage inPlace = quorvale::Stage::inPlace();
    std::vector<std::string> problems = quorvale::checkExportPaths(inPlace, requestsOf(options));
    if (!problems.empty()) {
      reportFailure(problems.front());
      return quorvale::kFailureExitCode;
    }
  } catch (const quorvale::Failure& failure) {
    reportFailure(failure.what());
    return failure.exitCode;
  }
  quorvale::WorkPool pool(quorvale::runJobs(options.jobs));
  return makeExports(options, pool);
}

}  // namespace

int main(int argc, char** argv) {
  quorvale::console::prepareStandardStreams();
  std::vector<std::string> arguments = quorvale::programArguments(argc, argv);
  std::vector<char*> pointers = quorvale::argumentPointers(arguments);
  quorvale::CommandLine commandLine =
      quorvale::parseCommandLine(static_cast<int>(arguments.size()), pointers.data());
  if (!commandLine.error.empty()) {
    reportFailure(commandLine.error);
    std::fprintf(stderr, "%s\n", commandLine.hint.c_str());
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
  if (!options.directory.empty() && !quorvale::host::changeDirectory(options.directory)) {
    reportFailure(options.directory +
                  ": cannot change to the directory: " + quorvale::host::lastErrorText());
    return quorvale::kFailureExitCode;
  }
  if (!options.showFile.empty()) {
    try {
      // The file is opened under the board's lock (no run is committing);
      // what is shown is then the file as it was opened.
      quorvale::host::File file;
      {
        quorvale::host::File lock = quorvale::lockBoardForReading();
        file = quorvale::openBulletin(options.showFile);
      }
      return quorvale::showBulletin(file, options.showFile, options.colour);
    } catch (const quorvale::Failure& failure) {
      reportFailure(failure.what());
      return failure.exitCode;
    }
  }
  if (!options.history.empty()) {
    try {
      return quorvale::printHistory(options.history, options.since);
    } catch (const quorvale::Failure& failure) {
      reportFailure(failure.what());
      return failure.exitCode;
    }
  }
  // A relative --drive directory stands for one in the directory the program
  // runs in (after -C); it is kept absolute, so that messages name it so.
  std::error_code cwdError;
  std::filesystem::path cwd = std::filesystem::current_path(cwdError);
  for (auto& [drive, directory] : options.drives) {
    if (cwdError || directory.empty() || std::filesystem::path(directory).is_absolute()) continue;
    directory = (cwd / directory).lexically_normal().string();
    if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  }
  quorvale::setDriveMap(options.drives);
  if (options.check) {
    quorvale::Stage inPlace = quorvale::Stage::inPlace();
    quorvale::BoardCheck check =
        quorvale::checkBoardForRun(inPlace, options.switches, requestsOf(options));
    if (!options.quiet) std::fputs(quorvale::formatBoardCheck(check).c_str(), stdout);
    for (const std::string& warning : check.warnings) {
      quorvale::console::writeWarningLine(quorvale::console::warningLine(warning));
    }
    for (const quorvale::BoardProblem& problem : check.problems) reportFailure(problem.message);
    return check.problems.empty() ? 0 : quorvale::kFailureExitCode;
  }
  if (options.noRun) return exportWithoutRun(options);

  quorvale::console::start(options.quiet, options.colour);
  quorvale::console::restoreColoursOnSignals();
  // The threads of the run and of the exports after it: the only ones.
  quorvale::WorkPool pool(quorvale::runJobs(options.jobs));
  int code;
  std::vector<quorvale::StepTime> timings;
  quorvale::UnrecognisedReport unrecognised{options.unrecognised, "", {}};
  try {
    code = quorvale::runQuorvale(pool, options.switches,
                                 {options.recount, options.rotate, options.chunkBytes, options.json,
                                  options.unrecognised, options.htmlDirectory},
                                 options.timings ? &timings : nullptr,
                                 options.unrecognised.empty() ? nullptr : &unrecognised);
  } catch (const quorvale::Failure& failure) {
    quorvale::console::finish();
    reportFailure(failure.what());
    return failure.exitCode;
  }
  quorvale::console::finish();
  // Under --quiet (cron) the summary comes only when it tells of a line
  // that no rule matched, so that a clean night sends no mail.
  if (!unrecognised.summary.empty() &&
      (!options.quiet || quorvale::linesNoRuleMatched(unrecognised.lines) > 0)) {
    std::fprintf(stderr, "%s\n", unrecognised.summary.c_str());
  }
  if (options.timings) std::fputs(quorvale::formatTimings(timings).c_str(), stderr);
  if (code != 0) return code;
  // What the run freed goes back to the system before the exports, so that
  // they reuse it rather than add to the run's peak memory.
  quorvale::returnFreedMemory();
  return makeExports(options, pool, options.unrecognised.empty() ? nullptr : &unrecognised.lines);
}
