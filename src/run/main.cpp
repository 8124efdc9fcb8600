// quorvale: caller statistics and bulletins for a TriBBS board.
//
// The command line is parsed first (run/options.h): --help and --version
// print and exit without touching any file, a command line that cannot be
// used stops with exit 2 before anything else happens, -C changes the
// directory; the DOS switches go to the run driver.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/failure.h"
#include "common/parallel.h"
#include "common/paths.h"
#include "run/options.h"
#include "run/run_driver.h"

namespace {

void restoreTerminal(int signalNumber) {
  quorvale::console::finish();
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

// Writes "quorvale: MESSAGE" as one line on standard error, control bytes
// shown as "?" (messages may quote caller-written text).
void reportFailure(const std::string& message) {
  std::string line = "quorvale: ";
  for (char c : message) {
    unsigned char b = static_cast<unsigned char>(c);
    line.push_back(b < 32 || b == 127 ? '?' : c);
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  quorvale::CommandLine commandLine = quorvale::parseCommandLine(argc, argv);
  if (!commandLine.error.empty()) {
    reportFailure(commandLine.error);
    std::fputs("Try 'quorvale --help' for more information.\n", stderr);
    return quorvale::kFailureExitCode;
  }
  const quorvale::Options& options = commandLine.options;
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
  quorvale::setDriveMap(options.drives);

  quorvale::console::start(options.quiet);
  std::signal(SIGTERM, restoreTerminal);
  std::signal(SIGHUP, restoreTerminal);
  int code;
  std::vector<quorvale::StepTime> timings;
  try {
    quorvale::RunSpread spread{quorvale::runJobs(options.jobs), options.chunkBytes};
    quorvale::setParallelJobs(spread.jobs);
    code = quorvale::runQuorvale(options.switches, options.timings ? &timings : nullptr, spread);
  } catch (const quorvale::Failure& failure) {
    quorvale::console::finish();
    reportFailure(failure.what());
    return failure.exitCode;
  }
  quorvale::console::finish();
  if (options.timings) std::fputs(quorvale::formatTimings(timings).c_str(), stderr);
  return code;
}
