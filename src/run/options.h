// The command line: GNU options (parsed with getopt_long) around the DOS
// switches.
//
// Every option is one row of the option table in options.cpp, which also
// gives its line in --help. Arguments that are not options ("/A", "/E3",
// anything after "--") are the DOS switches, kept in the order given; the
// run driver matches them by its own rules. "-h", "-?" and "/?" ask for the
// help, "-V" for the version; any other argument that begins with "-" and
// is no option of ours is an error, and so is any other argument that is
// no switch (run/switches.h), so that a mistyped option or switch never
// starts a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/console.h"
#include "fs/paths.h"

namespace quorvale {

// What the command line asks for.
struct Options {
  bool help = false;
  bool version = false;
  DriveMap drives;                        // --drive X:=DIR, in the order given
  bool timings = false;                   // --timings
  bool check = false;                     // --check: only check the board, touching nothing
  std::string directory;                  // -C DIR: run as if started there
  bool quiet = false;                     // -q: nothing on standard output
  std::string showFile;                   // --show FILE: show it, run nothing
  ColourMode colour = ColourMode::kAuto;  // --color[=WHEN]
  std::string json;                       // --json FILE: the totals as JSON after the run
  bool noRun = false;                     // --no-run: only the exports, from the board as it is
  std::string htmlDirectory;              // --html DIR: the bulletins' web site
  std::string unrecognised;               // --unrecognised FILE; empty: no report
  std::string history;                    // --history[=UNIT]: "night", "week", "month"; empty: none
  std::string since;                      // --since=DATE|Nd: the history from then on
  bool recount = false;                   // --recount: count a log counted already
  bool rotate = false;                    // --rotate: the commit empties the counted log
  unsigned jobs = 0;                  // -j N: jobs side by side; 0: every CPU the process may use
  std::uint64_t chunkBytes = 0;       // --chunk-bytes N: pieces of the analysed log; 0: by size
  std::vector<std::string> switches;  // the DOS switches, as typed
};

// The result of parsing: the options, or the one-line reason why the
// command line cannot be used (empty when it can) and the line that
// follows it on standard error.
struct CommandLine {
  Options options;
  std::string error;
  std::string hint = "Try 'quorvale --help' for more information.";
};

// Parses argv (argv[0] is the program). Never touches a file.
CommandLine parseCommandLine(int argc, char* const* argv);

// The text of --help, generated from the option table.
std::string helpText();

// The text of --version: GNU's form, the version from the build.
std::string versionText();

}  // namespace quorvale
