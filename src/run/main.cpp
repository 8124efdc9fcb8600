// quorvale: caller statistics and bulletins for a TriBBS board.
//
// The DOS switches ("/A", "/L", "/E1" to "/E5") go to the run driver. The
// GNU options cannot collide with them: --help and --version print and exit
// without touching any file; --drive X:=DIR maps a DOS drive letter;
// --timings reports the wall time of each step of the run on standard error.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/failure.h"
#include "common/paths.h"
#include "run/run_driver.h"

namespace {

constexpr const char* kHelp =
    "Usage: quorvale [/A] [/L] [/E1] [/E2] [/E3] [/E4] [/E5] [--drive X:=DIR]... [--timings]\n"
    "Reads the TriBBS caller log named by QUORVALE.CFG in the current directory,\n"
    "keeps running totals in the data files there and writes the bulletins.\n"
    "\n"
    "  /A             keep the totals of earlier runs (without it, every run\n"
    "                 starts from empty totals)\n"
    "  /L             accepted and echoed; changes nothing\n"
    "  /E1 ... /E5    leave out the user, download, door, conference or\n"
    "                 bulletin statistics\n"
    "  --drive X:=DIR map DOS drive X: (as used in QUORVALE.CFG) to a directory\n"
    "  --timings      after the run, write the wall time of the set-up, of each\n"
    "                 phase that ran and of the housekeeping to standard error\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit codes: 0 complete run; 1 QUORVALE.CFG or the bulletin menu missing;\n"
    "2 any other failure (the message names the file and the reason).\n";

void restoreTerminal(int signalNumber) {
  quorvale::console::finish();
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  quorvale::DriveMap drives;
  bool reportTimings = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts("Quorvale version 1.00");
      return 0;
    }
    if (arg == "--timings") {
      reportTimings = true;
      continue;
    }
    if (arg == "--drive" || arg.rfind("--drive=", 0) == 0) {
      std::string value;
      if (arg == "--drive") {
        if (i + 1 >= argc) {
          std::fputs("quorvale: --drive needs a value such as C:=/srv/dos/c\n", stderr);
          return 2;
        }
        value = argv[++i];
      } else {
        value = arg.substr(8);
      }
      char drive;
      std::string directory;
      if (!quorvale::parseDriveMapping(value, drive, directory)) {
        std::fprintf(stderr, "quorvale: --drive %s: expected a value such as C:=/srv/dos/c\n",
                     value.c_str());
        return 2;
      }
      drives[drive] = directory;
      continue;
    }
    args.push_back(arg);
  }
  quorvale::setDriveMap(drives);

  quorvale::console::start();
  std::signal(SIGTERM, restoreTerminal);
  std::signal(SIGHUP, restoreTerminal);
  int code;
  std::vector<quorvale::StepTime> timings;
  try {
    code = quorvale::runQuorvale(args, reportTimings ? &timings : nullptr);
  } catch (const quorvale::Failure& failure) {
    quorvale::console::finish();
    if (failure.what()[0] != '\0') {
      std::string message = "quorvale: ";
      for (char c : std::string(failure.what())) {
        unsigned char b = static_cast<unsigned char>(c);
        message.push_back(b < 32 || b == 127 ? '?' : c);
      }
      std::fprintf(stderr, "%s\n", message.c_str());
    }
    return failure.exitCode;
  }
  quorvale::console::finish();
  if (reportTimings) std::fputs(quorvale::formatTimings(timings).c_str(), stderr);
  return code;
}
