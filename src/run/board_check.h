// The board check: what a run needs that can be checked before it changes
// anything, and the report of --check.
//
// A run makes the check once, after reading the configuration and before
// the reset and the analysis: an empty or mistyped path in the
// configuration, a missing or unwritable folder, a missing bulletin menu or
// a damaged data file then stops it with every file of the board as it was.
// --check makes the same checks, shows every path the configuration names
// and where it leads on this host, and touches nothing.
#pragma once

#include <string>
#include <vector>

#include "fs/stage.h"
#include "run/switches.h"

namespace quorvale {

// A file or directory that the configuration names, as --check shows it.
struct ConfiguredPath {
  int line = 0;         // the configuration line that names it; 0: QUORVALE.CFG itself
  std::string written;  // as written, with what the program appends to the line
  std::string host;     // the host path it resolves to; empty when it cannot be resolved
  bool exists = false;
  // What --check says of it when it is not there: "missing", or what a run
  // does about it ("will be created").
  const char* whenMissing = "missing";
};

// One reason why a run would not start.
struct BoardProblem {
  std::string message;       // one line, "FILE: reason", naming the configuration line
  bool missingMenu = false;  // the bulletin menu: its console line and exit code 1
};

struct BoardCheck {
  std::vector<ConfiguredPath> paths;   // in the order of the configuration lines
  std::vector<BoardProblem> problems;  // in the order found; empty: a run would start
  std::vector<std::string> warnings;   // what a run would warn of, each one line
};

// The warning of a run that finds no analysed caller log under the TriBBS
// directory `tribbsDirectory` (configuration line 5) and creates it empty.
std::string missingAnalysedLogWarning(const std::string& tribbsDirectory);

// What a run is asked besides its DOS switches, as far as the check goes.
struct RunRequests {
  bool rotate = false;       // --rotate: the Mwork folder must be writable
  std::string json;          // --json FILE; empty: none
  std::string unrecognised;  // --unrecognised FILE
  std::string html;          // --html DIR
};

// Checks the board in the current directory for a run with `switches` and
// `requests`, given the first 20 lines of its configuration, the files as
// `stage` shows them. Reads, never writes; a file that is not a regular
// file is never opened.
BoardCheck checkBoard(Stage& stage, const std::vector<std::string>& configLines,
                      const RunSwitches& switches, const RunRequests& requests);

// For a run: checks the board and stops at the first problem found, before
// anything has changed (the missing bulletin menu with its console line and
// exit code 1, any other problem with exit code 2).
void requireRunnableBoard(Stage& stage, const RunSwitches& switches, const RunRequests& requests);

// --check: reads the configuration (a missing one is a problem) and checks
// the board for a run with the DOS switches `args` and `requests`. Reads,
// never writes.
BoardCheck checkBoardForRun(Stage& stage, const std::vector<std::string>& args,
                            const RunRequests& requests);

// --no-run: the problems of the export paths of `requests` alone (each a
// file of the board, inside the --html directory, not a regular file), as
// checkBoard() finds them; none when the configuration cannot be read.
std::vector<std::string> checkExportPaths(Stage& stage, const RunRequests& requests);

// The report of --check for standard output: a line for each configured
// path (its line, the path as written, the host path, whether it exists or,
// when it does not, whether a run creates it), then whether a run would
// start. Control bytes are shown as "?".
std::string formatBoardCheck(const BoardCheck& check);

}  // namespace quorvale
