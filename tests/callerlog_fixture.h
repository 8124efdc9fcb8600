// Support for the tests that run the caller-log analysis in a temporary
// board directory and look at every file it leaves.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "board/configuration.h"
#include "board/general_stats.h"
#include "callerlog/caller_log.h"
#include "callerlog/event_state.h"
#include "common/console.h"
#include "common/parallel.h"
#include "common/text.h"
#include "fs/phase_context.h"
#include "fs/text_reader.h"
#include "program_fixture.h"

namespace quorvale::testing {

inline const std::string kSeparator(kEntrySeparator);

// A caller log: a preamble, then each call as an entry between separators.
inline std::string logOf(const std::vector<std::vector<std::string>>& entries) {
  std::string log = "TriBBS caller log\r\n";
  for (const std::vector<std::string>& entry : entries) {
    log += kSeparator + "\r\n";
    for (const std::string& line : entry) log += line + "\r\n";
  }
  log += kSeparator + "\r\n";
  return log;
}

inline std::string logonLine(const std::string& name, const std::string& time,
                             const std::string& speed = "2400") {
  return name + " logged on at 01-15-95 " + time + " at " + speed + " baud on Node 1.";
}

inline std::string logoffLine(const std::string& name, const std::string& time) {
  return name + " logged off at 01-15-95 " + time + ".";
}

// A "Tem1.pas" line: the name in 31 columns and ten values in 7 columns.
inline std::string userLine(const std::string& name, const std::vector<Count>& values) {
  std::string line = rightAligned(name, 31);
  for (Count v : values) line += decimalField(v, 7);
  return line + "\r\n";
}

struct Outcome {
  GeneralStats stats;    // as the analysis left it in memory
  std::string store;     // "Quorvale.Dat"
  std::string tem[6];    // tem[1] to tem[5]: "Tem1.pas" to "Tem5.pas"
  std::string newUsers;  // "NewUsers.dat"
  std::string lastCall;  // "TRIBBS/LastCall.pas"
  std::string console;   // what the console showed
};

// How an analysis of the tests spreads: over a pool of `jobs`, in pieces
// of `pieceBytes` (0: by the log's size).
struct TestSpread {
  unsigned jobs = 1;
  std::uint64_t pieceBytes = 0;
};

// Runs analyseCallerLog over `log` in a fresh board directory holding the
// given files (name, bytes) and the given door-pair lines of the
// configuration, spread as given, and collects everything it left.
inline Outcome analyse(const std::string& log,
                       const std::vector<std::pair<std::string, std::string>>& files = {},
                       const std::vector<std::string>& doorPairLines = {},
                       const TestSpread& spread = {}) {
  WorkPool pool(spread.jobs);
  TempDir dir;
  dir.write("TRIBBS/MWORK/CALLERS.LOG", log);
  for (const auto& [name, bytes] : files) dir.write(name, bytes);
  std::vector<std::string> lines = {"Test Board", "Sys Op", "BULLETIN.ANS", "BULLETIN.BBS",
                                    "TRIBBS"};
  lines.resize(20);
  lines.insert(lines.end(), doorPairLines.begin(), doorPairLines.end());
  Configuration config = parseConfiguration(TextReader::fromBytes(dosLines(lines)));

  Outcome outcome;
  {
    ScopedCurrentDirectory here(dir.path());
    // The analysis changes files in place, as a tool outside a run would.
    Stage stage = Stage::inPlace();
    PhaseContext context{stage, pool};
    TextReader reader = TextReader::openOrFail(stage, dir.file("TRIBBS/MWORK/CALLERS.LOG"), "log");
    console::captureInto(&outcome.console);
    try {
      analyseCallerLog(context, reader, config, outcome.stats, {spread.pieceBytes});
    } catch (...) {
      console::captureInto(nullptr);
      throw;
    }
    console::captureInto(nullptr);
  }
  outcome.store = dir.read("Quorvale.Dat");
  for (int n = 1; n <= 5; ++n) outcome.tem[n] = dir.read("Tem" + std::to_string(n) + ".pas");
  outcome.newUsers = dir.read("NewUsers.dat");
  outcome.lastCall = dir.read("TRIBBS/LastCall.pas");
  return outcome;
}

// The store that a run over calls of JOHN DOE with nothing else in them
// would leave: `calls` logons at 2400 baud in hour 13, each `minutes` long.
inline GeneralStats plainCalls(Count calls, Count minutes, const std::string& lastTime = "14:05.") {
  GeneralStats stats;
  counter(stats, kLogons) = calls;
  counter(stats, kOnlineMinutesTotal) = calls * minutes;
  stats.speedCounts[2] = calls;
  stats.hourCounts[13] = calls;
  stats.firstDate = "01-15-95 13:45";
  stats.lastDate = "01-15-95 " + lastTime;
  return stats;
}

// The "Tem5.pas" of a run: 99 lines, reads[k - 1] on line k.
inline std::string bulletinCounts(const BulletinReads& reads) {
  std::string out;
  for (Count c : reads) out += decimal(c) + "\r\n";
  return out;
}

}  // namespace quorvale::testing
