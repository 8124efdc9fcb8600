// The order of a run's file operations around its commit, as the test
// build's fault hook traces them (QUORVALE_FAULT=trace:PATH): nothing of the
// board changes before the commit point, and every sync comes before the
// step that relies on it. And the hand-over of the counted bytes when the
// analysed log is replaced during the run, or where there are no hard links.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

const std::string kSeparator(40, '*');
const std::string kJournal = "Quorvale.Jnl";
const std::string kMainLog = "TRIBBS/Callers.log";
const std::string kAnalysedLog = "TRIBBS/MWORK/CALLERS.LOG";

std::string nightLog(int day, const std::vector<std::string>& callers) {
  std::vector<std::string> lines = {"TriBBS caller log", kSeparator};
  char date[16];
  std::snprintf(date, sizeof date, "01-%02d-95", day);
  int hour = 10;
  for (const std::string& name : callers) {
    std::string at = std::to_string(hour++) + ":";
    for (const std::string& line :
         {name + " logged on at " + date + " " + at + "05 at 2400 baud on Node 1.",
          std::string("Downloaded file: FILE.ZIP."), "Executed door: LORD at " + at + "10.",
          "Returned from door at " + at + "20.", std::string("Entered message 1 in Main Board."),
          std::string("Read Bulletin No. 1."), name + " logged off at " + date + " " + at + "40.",
          kSeparator}) {
      lines.push_back(line);
    }
  }
  return dosLines(lines);
}

// A board whose list bulletins lie in a directory of their own.
void prepareBoard(const TempDir& dir) {
  writeBoard(dir, "");
  std::vector<std::string> config = {"Test Board", "Sys Op", "BULLETIN.ANS", "BULLETIN.BBS",
                                     "TRIBBS"};
  config.resize(20);
  config[6] = "LISTS\\TOPDOWN";
  dir.write("QUORVALE.CFG", dosLines(config));
  dir.makeDirectory("LISTS");
}

struct Operation {
  long number = 0;
  std::string kind;
  std::string name;
  std::string other;  // the new name of a rename or link
};

// A traced name relative to the board ("." for the board's directory).
std::string relativeName(const TempDir& dir, std::string name) {
  if (name == dir.path()) return ".";
  if (name.starts_with(dir.path() + "/")) name = name.substr(dir.path().size() + 1);
  return std::filesystem::path(name).lexically_normal().string();
}

std::vector<Operation> readTrace(const TempDir& dir, const std::string& tracePath) {
  std::ifstream in(tracePath);
  std::vector<Operation> operations;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Operation op;
    words >> op.number >> op.kind >> op.name >> op.other;
    op.name = relativeName(dir, op.name);
    if (!op.other.empty()) op.other = relativeName(dir, op.other);
    operations.push_back(op);
  }
  std::sort(operations.begin(), operations.end(),
            [](const Operation& a, const Operation& b) { return a.number < b.number; });
  return operations;
}

// A run's trace: the run's result and its operations.
struct TracedRun {
  ProgramResult result;
  std::vector<Operation> operations;
};

TracedRun runTraced(const TempDir& dir, const std::vector<std::string>& args,
                    const std::string& faults = "") {
  TempDir traces;
  std::string trace = traces.file("trace");
  TracedRun run;
  run.result =
      runProgram(dir.path(), args,
                 {"QUORVALE_FAULT=nosync;trace:" + trace + (faults.empty() ? "" : ";") + faults});
  run.operations = readTrace(dir, trace);
  return run;
}

// The names a run writes only for itself: temporary, staged and pinned.
bool isRunsOwnName(const std::string& name) {
  return name.find(".qvtmp") != std::string::npos || name.ends_with(".qvnew") ||
         name.ends_with(".qvlog");
}

std::string parentOf(const std::string& name) {
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? "." : name.substr(0, slash);
}

// What the disk would lose in a power cut at each point of the trace: the
// contents not synced since they changed, and the directory entries made or
// removed since their directory was synced.
struct Unsynced {
  std::set<std::string> contents;
  std::map<std::string, std::set<std::string>> entries;  // by directory

  // The board's files, and their directory entries, that a power cut may
  // still lose (the run's own names and the journal left out).
  std::vector<std::string> unsyncedBoardFiles() const {
    std::vector<std::string> lost;
    for (const std::string& name : contents) {
      if (!isRunsOwnName(name) && name != kJournal) lost.push_back(name);
    }
    for (const auto& [directory, names] : entries) {
      for (const std::string& name : names) {
        if (!isRunsOwnName(name) && name != kJournal)
          lost.push_back("the directory entry of " + name);
      }
    }
    return lost;
  }
  std::set<std::string> linked;  // names made by a link

  bool entryPending(const std::string& name) const {
    auto directory = entries.find(parentOf(name));
    return directory != entries.end() && directory->second.count(name) != 0;
  }
  void apply(const Operation& op, const TempDir& dir) {
    const std::string& kind = op.kind;
    if (kind == "create") {
      entries[parentOf(op.name)].insert(op.name);
      contents.insert(op.name);
    } else if (kind == "write" || kind == "truncate" || kind == "attribute" || kind == "chmod") {
      contents.insert(op.name);
    } else if (kind == "rename") {
      entries[parentOf(op.name)].insert(op.name);
      entries[parentOf(op.other)].insert(op.other);
      bool moved = contents.erase(op.name) != 0;
      if (moved) {
        contents.insert(op.other);
      } else {
        contents.erase(op.other);
      }
    } else if (kind == "unlink") {
      entries[parentOf(op.name)].insert(op.name);
      contents.erase(op.name);
    } else if (kind == "link") {
      entries[parentOf(op.other)].insert(op.other);
      linked.insert(op.other);
    } else if (kind == "sync") {
      if (op.name == "." || std::filesystem::is_directory(dir.file(op.name))) {
        entries[op.name].clear();
      } else {
        contents.erase(op.name);
      }
    }
  }
};

// Every place in the trace of a successful run where a step does not rest
// on the syncs it needs, or where the board changes before the commit point
// (the journal renamed into place). Each problem is one line.
std::vector<std::string> orderProblems(const TempDir& dir, const std::vector<Operation>& trace,
                                       bool handOver) {
  std::vector<std::string> problems;
  auto problem = [&problems](const Operation& op, const std::string& what) {
    problems.push_back("operation " + std::to_string(op.number) + " (" + op.kind + " " + op.name +
                       (op.other.empty() ? "" : " " + op.other) + "): " + what);
  };
  Unsynced disk;
  bool committed = false;  // the journal is in place
  bool marked = false;     // the hand-over's mark has been written to the journal
  bool ended = false;
  std::set<std::string> writtenSinceCommit;
  int syncs = 0;
  for (const Operation& op : trace) {
    if (op.kind == "sync") ++syncs;
    bool journalInPlace = op.kind == "rename" && op.other == kJournal;
    bool showsNothing =
        op.kind == "sync" || op.kind == "refused-link" || op.kind == "create-unnamed";
    if (!committed && !journalInPlace && !showsNothing) {
      // Before the commit point only the run's own files change (a link
      // only adds a name).
      if ((op.kind != "link" && !isRunsOwnName(op.name)) ||
          (!op.other.empty() && !isRunsOwnName(op.other))) {
        problem(op, "the board changes before the commit point");
      }
    }
    if (journalInPlace) {
      if (disk.contents.count(op.name) != 0) problem(op, "the journal is not synced");
      for (const std::string& name : disk.contents) {
        if (name.ends_with(".qvnew")) problem(op, name + " is not synced");
      }
      for (const auto& [directory, names] : disk.entries) {
        for (const std::string& name : names) {
          if (name.ends_with(".qvnew") || disk.linked.count(name) != 0) {
            problem(op, "the directory entry of " + name + " is not synced");
          }
        }
      }
    }
    if (committed && !ended) {
      bool put = op.kind == "rename" && op.name == op.other + ".qvnew";
      bool removed = op.kind == "unlink" && !isRunsOwnName(op.name) && op.name != kJournal;
      // A step relies on the journal as it was put in place: a mark of the
      // hand-over being added to it meanwhile (on another thread) does not
      // count, since losing that mark loses nothing the step needs.
      bool journalPending =
          (!marked && disk.contents.count(kJournal) != 0) || disk.entryPending(kJournal);
      if ((put || removed) && journalPending) {
        problem(op, "a step of the journal before the journal is synced in its directory");
      }
      if (put && disk.contents.count(op.name) != 0) problem(op, "the staged file is not synced");
      bool journalWritten = op.name == kJournal && (op.kind == "open" || op.kind == "write");
      if (journalWritten && !marked) {
        marked = true;
        for (const std::string& name : writtenSinceCommit) {
          if (disk.contents.count(name) != 0 || disk.entryPending(name)) {
            problem(op, "the hand-over is marked done before " + name + " is synced");
          }
        }
      }
      if (!journalWritten && (op.kind == "create" || op.kind == "write")) {
        writtenSinceCommit.insert(op.name);
      }
      bool intoPlace = op.kind == "rename" && !put && !isRunsOwnName(op.other);
      if (intoPlace && marked && disk.contents.count(kJournal) != 0) {
        problem(op, "the counted bytes leave the analysed log before the journal's mark is synced");
      }
      if (intoPlace && disk.contents.count(op.name) != 0) problem(op, "the new file is not synced");
      if (op.kind == "unlink" && op.name == kJournal) {
        ended = true;
        for (const std::string& what : disk.unsyncedBoardFiles()) {
          problem(op, what + " is not synced when the journal goes");
        }
      }
    }
    disk.apply(op, dir);
    if (journalInPlace) committed = true;
  }
  if (!committed) problems.push_back("no commit point in the trace");
  if (!ended) problems.push_back("the journal is never removed");
  if (handOver && !marked) problems.push_back("no mark of the hand-over in the journal");
  if (syncs == 0) problems.push_back("no sync at all");
  return problems;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

struct Night {
  const char* what;
  std::vector<std::string> args;
  std::string log;
};

const Night kNights[] = {
    {"the first night, which makes the main log", {}, nightLog(15, {"JOHN DOE", "JANE ROE"})},
    {"a night added with /A", {"/A"}, nightLog(16, {"JOHN DOE", "MAX MOE"})},
    {"a night with --rotate", {"/A", "--rotate"}, nightLog(17, {"JANE ROE", "JOHN DOE"})},
    {"an empty night", {"/A"}, ""},
};

TEST(CommitOrder, EachSyncComesBeforeWhatReliesOnIt) {
  for (const char* faults : {"", "nolinks"}) {
    TempDir dir;
    prepareBoard(dir);
    for (const Night& night : kNights) {
      SCOPED_TRACE(std::string(night.what) + (*faults != '\0' ? ", without hard links" : ""));
      dir.write(kAnalysedLog, night.log);
      TracedRun run = runTraced(dir, night.args, faults);
      ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
      std::vector<std::string> problems = orderProblems(dir, run.operations, !night.log.empty());
      EXPECT_TRUE(problems.empty()) << joined(problems);
    }
  }
}

// The number of the first traced operation of `kind` on `name`, or 0.
long firstOperation(const std::vector<Operation>& trace, const std::string& kind,
                    const std::string& name) {
  for (const Operation& op : trace) {
    if (op.kind == kind && op.name == name) return op.number;
  }
  return 0;
}

// What a power cut may lose at any point of a trace: each write, attribute
// and directory entry not yet synced, in any order. So each step must find
// what it relies on already synced when it is taken, for the step itself
// may reach the disk at once and the rest never:
//  - the commit point (the journal renamed into place): the journal and
//    the staged files, with their names;
//  - every step on the board after it: the journal, with its name (a step
//    that outlives a lost journal leaves a half-committed board);
//  - a mark in the journal: what the board's files received since the
//    commit point (the mark says it is there);
//  - a file renamed into place: its content;
//  - the journal's removal: everything the commit changed.
// The trace may be that of a killed run followed by that of the run that
// completes its commit: what the first left unsynced is still at risk.
std::vector<std::string> powerCutProblems(const TempDir& dir, const std::vector<Operation>& trace) {
  std::vector<std::string> problems;
  auto problem = [&problems](const Operation& op, const std::string& what) {
    problems.push_back("operation " + std::to_string(op.number) + " (" + op.kind + " " + op.name +
                       (op.other.empty() ? "" : " " + op.other) + "): " + what);
  };
  Unsynced disk;
  bool committed = false;          // the journal is in place and not yet removed
  std::set<std::string> received;  // board files written since the commit point
  auto journalAtRisk = [&disk] {
    return disk.contents.count(kJournal) != 0 || disk.entryPending(kJournal);
  };
  for (const Operation& op : trace) {
    const std::string& changed = op.other.empty() ? op.name : op.other;
    bool onBoard = !isRunsOwnName(changed) && changed != kJournal;
    if (op.kind == "rename" && op.other == kJournal) {
      if (disk.contents.count(op.name) != 0) problem(op, "the journal is not synced");
      for (const std::string& name : disk.contents) {
        if (name.ends_with(".qvnew")) problem(op, name + " is not synced");
      }
      for (const auto& [directory, names] : disk.entries) {
        for (const std::string& name : names) {
          if (name.ends_with(".qvnew") || disk.linked.count(name) != 0) {
            problem(op, "the directory entry of " + name + " is not synced");
          }
        }
      }
      committed = true;
      received.clear();
    } else if (committed) {
      bool step = onBoard && (op.kind == "create" || op.kind == "write" || op.kind == "truncate" ||
                              op.kind == "attribute" || op.kind == "chmod" || op.kind == "unlink" ||
                              op.kind == "rename" || op.kind == "link");
      // The history's night file is removed beside the hand-over: it
      // relies on the journal standing, not on the hand-over's mark, which
      // may be on its way to the disk meanwhile.
      bool besideHandOver = changed.ends_with("Quorvale.Night");
      bool atRisk = besideHandOver ? disk.entryPending(kJournal) : journalAtRisk();
      if (step && atRisk) {
        problem(op, "a step on the board while the journal or its name is not synced");
      }
      if (op.kind == "rename" && onBoard && disk.contents.count(op.name) != 0) {
        problem(op, "the file put in place is not synced");
      }
      if (op.name == kJournal && op.kind == "write") {
        for (const std::string& name : received) {
          if (disk.contents.count(name) != 0 || disk.entryPending(name)) {
            problem(op, "a mark in the journal before " + name + " is synced");
          }
        }
      }
      if (onBoard && (op.kind == "create" || op.kind == "write")) received.insert(op.name);
      if (op.kind == "unlink" && op.name == kJournal) {
        committed = false;
        for (const std::string& what : disk.unsyncedBoardFiles()) {
          problem(op, what + " is not synced when the journal goes");
        }
      }
    }
    disk.apply(op, dir);
  }
  return problems;
}

// The nights of the power-cut check, run one after the other on one board
// that has no main caller log yet: the first makes it; /E1 to /E5 leave
// data files untouched but for their DOS attribute.
const Night kPowerCutNights[] = {
    {"the first night, which makes the main log", {}, nightLog(15, {"JOHN DOE", "JANE ROE"})},
    {"a night added with /A", {"/A"}, nightLog(16, {"JOHN DOE", "MAX MOE"})},
    {"/A /E1 /E3", {"/A", "/E1", "/E3"}, nightLog(17, {"JANE ROE"})},
    {"/A /E2 /E4 /E5 --rotate",
     {"/A", "/E2", "/E4", "/E5", "--rotate"},
     nightLog(18, {"MAX MOE", "JOHN DOE"})},
    {"a night with --rotate", {"/A", "--rotate"}, nightLog(19, {"JANE ROE", "JOHN DOE"})},
    {"an empty night", {"/A"}, ""},
    {"a reset, which keeps the totals before it", {}, nightLog(20, {"MAX MOE"})},
    {"with --json and --unrecognised",
     {"/A", "--json=night.json", "--unrecognised=lines.txt"},
     nightLog(21, {"JOHN DOE"})},
};

TEST(PowerCut, EveryStepFindsWhatItReliesOnSynced) {
  for (const char* faults : {"", "nolinks"}) {
    TempDir dir;
    prepareBoard(dir);
    for (const Night& night : kPowerCutNights) {
      SCOPED_TRACE(std::string(night.what) + (*faults != '\0' ? ", without hard links" : ""));
      dir.write(kAnalysedLog, night.log);
      TracedRun run = runTraced(dir, night.args, faults);
      ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
      std::vector<std::string> problems = powerCutProblems(dir, run.operations);
      EXPECT_TRUE(problems.empty()) << joined(problems);
    }
  }
}

// A run killed at any operation after its commit point, and the run that
// completes its commit: the two traces one after the other meet the same
// rules (what the killed run left unsynced, the next one must sync before
// relying on it).
TEST(PowerCut, ACompletedCommitSyncsWhatTheKilledRunLeftUnsynced) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* faults;
  };
  const Case cases[] = {
      {"a first night", {}, ""},
      {"/A /E1 --rotate", {"/A", "/E1", "--rotate"}, ""},
      {"/A --rotate without hard links", {"/A", "--rotate"}, "nolinks"},
  };
  for (const Case& c : cases) {
    // A night with /A follows one that made the main log.
    auto prepare = [&](const TempDir& dir) {
      prepareBoard(dir);
      if (!c.args.empty()) {
        dir.write(kAnalysedLog, nightLog(14, {"MAX MOE"}));
        ASSERT_EQ(runProgram(dir.path(), {}).exitCode, 0);
      }
      dir.write(kAnalysedLog, nightLog(15, {"JOHN DOE", "JANE ROE"}));
    };
    TempDir rehearsal;
    prepare(rehearsal);
    TracedRun whole = runTraced(rehearsal, c.args, c.faults);
    ASSERT_EQ(whole.result.exitCode, 0) << whole.result.err;
    const long commitPoint = firstOperation(whole.operations, "rename", kJournal + ".qvtmp");
    ASSERT_GT(commitPoint, 0);
    for (long n = commitPoint + 1; n <= whole.operations.back().number; ++n) {
      SCOPED_TRACE(std::string(c.what) + ", killed at operation " + std::to_string(n));
      TempDir dir;
      prepare(dir);
      TracedRun killed =
          runTraced(dir, c.args, std::string(c.faults) + ";" + std::to_string(n) + ":kill");
      ASSERT_EQ(killed.result.exitCode, 128 + SIGKILL) << killed.result.err;
      // The kill comes before its operation (threads beside it may have
      // traced one more).
      auto at = std::find_if(killed.operations.begin(), killed.operations.end(),
                             [n](const Operation& op) { return op.number == n; });
      ASSERT_NE(at, killed.operations.end());
      killed.operations.erase(at);
      TracedRun again = runTraced(dir, c.args, c.faults);
      ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
      std::vector<Operation> both = killed.operations;
      both.insert(both.end(), again.operations.begin(), again.operations.end());
      std::vector<std::string> problems = powerCutProblems(dir, both);
      EXPECT_TRUE(problems.empty()) << joined(problems);
      if (::testing::Test::HasFailure()) break;  // one broken step tells enough
    }
  }
}

// A new log put in place of the analysed one between the count and the
// commit (a sysop's own rotation) is not the file that was counted: the
// hand-over still gives the main log the counted bytes, and the new log
// keeps every byte of its own.
TEST(HandOver, ALogPutInPlaceOfTheCountedOneKeepsItsBytes) {
  const std::string counted = nightLog(15, {"JOHN DOE", "JANE ROE"});
  const std::string replacement = nightLog(16, {"MAX MOE"});
  long commitPoint = 0;
  {
    TempDir rehearsal;
    prepareBoard(rehearsal);
    rehearsal.write(kAnalysedLog, counted);
    TracedRun run = runTraced(rehearsal, {"--rotate"});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    commitPoint = firstOperation(run.operations, "rename", kJournal + ".qvtmp");
    ASSERT_GT(commitPoint, 0);
  }
  TempDir dir;
  prepareBoard(dir);
  dir.write(kAnalysedLog, counted);
  RunningProgram running = startProgram(
      dir.path(), {"--rotate"}, {"QUORVALE_FAULT=nosync;" + std::to_string(commitPoint) + ":stop"});
  ASSERT_TRUE(waitUntilStopped(running));
  dir.write("new.log", replacement);
  std::filesystem::rename(dir.file("new.log"), dir.file(kAnalysedLog));
  ProgramResult result = finishProgram(running);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(dir.read(kAnalysedLog), replacement);
  EXPECT_EQ(dir.read(kMainLog), counted);
  EXPECT_FALSE(dir.exists(kJournal));
}

// Where there are no hard links the analysed log has no pinned name, and
// the journal's mark alone tells the run that completes the commit that the
// counted bytes reached the main log: killed at any operation of the
// hand-over and run again, the night reaches the main log once.
TEST(HandOver, WithoutHardLinksAKilledCommitHandsTheNightOverOnce) {
  const std::string night = nightLog(15, {"JOHN DOE", "JANE ROE"});
  for (bool rotate : {false, true}) {
    std::vector<std::string> args = {"/A"};
    if (rotate) args.push_back("--rotate");
    auto prepare = [&](const TempDir& dir) {
      prepareBoard(dir);
      dir.write(kMainLog, "old main log\r\n");
      dir.write(kAnalysedLog, night);
    };
    TempDir rehearsal;
    prepare(rehearsal);
    TracedRun run = runTraced(rehearsal, args, "nolinks");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    ASSERT_GT(firstOperation(run.operations, "refused-link", kAnalysedLog), 0);
    const long handOver = firstOperation(run.operations, "open", kMainLog);
    ASSERT_GT(handOver, firstOperation(run.operations, "rename", kJournal + ".qvtmp"));
    const long last = run.operations.back().number;
    for (long n = handOver; n <= last; ++n) {
      SCOPED_TRACE((rotate ? "--rotate, killed at operation " : "killed at operation ") +
                   std::to_string(n));
      TempDir dir;
      prepare(dir);
      const std::string faults = "QUORVALE_FAULT=nosync;nolinks";
      ProgramResult killed =
          runProgram(dir.path(), args, {faults + ";" + std::to_string(n) + ":kill"});
      ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;
      ProgramResult again = runProgram(dir.path(), args, {faults});
      ASSERT_EQ(again.exitCode, 0) << again.err;
      EXPECT_NE(again.out.find("Completed the commit of the run of "), std::string::npos);
      EXPECT_EQ(dir.read(kMainLog), "old main log\r\n" + night);
      EXPECT_EQ(dir.read(kAnalysedLog), rotate ? "" : night);
      EXPECT_FALSE(dir.exists(kJournal));
      if (::testing::Test::HasFailure()) break;  // one broken step tells enough
    }
  }
}

// The main log gets what was counted, nothing else: where there are no
// hard links a new log put in place of the analysed one during the run
// leaves the hand-over reading the counted one through the descriptor the
// analysis read it by; a log written over in place no longer holds the
// counted bytes, and the run stops before its commit with nothing changed.
TEST(HandOver, OnlyTheCountedBytesAreHandedOver) {
  const std::string counted = nightLog(15, {"JOHN DOE", "JANE ROE"});
  const std::string replacement = nightLog(16, {"MAX MOE"});
  std::string overwritten = counted;  // as long, other bytes
  overwritten.replace(overwritten.find("JOHN DOE"), 8, "JOHN DOX");
  struct Case {
    const char* what;
    const char* faults;
    bool inPlace;
  };
  const Case cases[] = {
      {"a new log in its place, without hard links", "nolinks", false},
      {"written over in place", "", true},
      {"written over in place, without hard links", "nolinks", true},
  };
  const std::vector<std::string> args = {"/A", "--rotate"};
  auto prepare = [&](const TempDir& dir) {
    prepareBoard(dir);
    dir.write(kMainLog, "old main log\r\n");
    dir.write(kAnalysedLog, counted);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir rehearsal;
    prepare(rehearsal);
    TracedRun run = runTraced(rehearsal, args, c.faults);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    // Once the run record is staged: the analysis and its hash are done.
    const long recorded = firstOperation(run.operations, "rename", "Quorvale.Run.qvtmp");
    ASSERT_GT(recorded, 0);
    TempDir dir;
    prepare(dir);
    RunningProgram running = startProgram(dir.path(), args,
                                          {"QUORVALE_FAULT=nosync;" + std::string(c.faults) + ";" +
                                           std::to_string(recorded + 1) + ":stop"});
    ASSERT_TRUE(waitUntilStopped(running));
    if (c.inPlace) {
      std::fstream log(dir.file(kAnalysedLog), std::ios::in | std::ios::out | std::ios::binary);
      log.write(overwritten.data(), static_cast<std::streamsize>(overwritten.size()));
    } else {
      dir.write("new.log", replacement);
      std::filesystem::rename(dir.file("new.log"), dir.file(kAnalysedLog));
    }
    ProgramResult result = finishProgram(running);
    EXPECT_FALSE(dir.exists(kJournal));
    if (c.inPlace) {
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(result.err, "quorvale: " + kAnalysedLog + ": no longer holds the " +
                                std::to_string(counted.size()) +
                                " bytes this run counted (it was written over while the run "
                                "read it); nothing was changed, and the next run counts it "
                                "again\n");
      EXPECT_EQ(dir.read(kMainLog), "old main log\r\n");
      EXPECT_EQ(dir.read(kAnalysedLog), overwritten);
      EXPECT_FALSE(dir.exists("Quorvale.Run"));
    } else {
      ASSERT_EQ(result.exitCode, 0) << result.err;
      EXPECT_EQ(dir.read(kMainLog), "old main log\r\n" + counted);
      EXPECT_EQ(dir.read(kAnalysedLog), replacement);
    }
  }

  // Killed after its commit point, without hard links, and a new log put in
  // the place of the counted one: the run that finds the journal cannot
  // find the counted bytes and stops, naming the log and the journal.
  TempDir rehearsal;
  prepare(rehearsal);
  TracedRun run = runTraced(rehearsal, args, "nolinks");
  const long commitPoint = firstOperation(run.operations, "rename", kJournal + ".qvtmp");
  ASSERT_GT(commitPoint, 0);
  TempDir dir;
  prepare(dir);
  ProgramResult killed =
      runProgram(dir.path(), args,
                 {"QUORVALE_FAULT=nosync;nolinks;" + std::to_string(commitPoint + 1) + ":kill"});
  ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;
  dir.write("new.log", replacement);
  std::filesystem::rename(dir.file("new.log"), dir.file(kAnalysedLog));
  ProgramResult again = runProgram(dir.path(), args, {"QUORVALE_FAULT=nosync;nolinks"});
  EXPECT_EQ(again.exitCode, 2);
  EXPECT_EQ(again.err, "quorvale: " + kAnalysedLog +
                           ": the unfinished run cannot be completed: the file no longer begins "
                           "with the " +
                           std::to_string(counted.size()) +
                           " bytes that run read (remove Quorvale.Jnl to go on without it)\n");
  EXPECT_EQ(dir.read(kMainLog), "old main log\r\n");
  EXPECT_EQ(dir.read(kAnalysedLog), replacement);
  EXPECT_TRUE(dir.exists(kJournal));
}

}  // namespace
}  // namespace quorvale::testing
