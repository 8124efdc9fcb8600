// Whole-program tests of a run as a whole: it takes effect completely or
// not at all, one run at a time, and a night is counted once.
//
// A board is run for three nights (no "/A"; "/A"; "/A --rotate"), and where
// asked two more without "/A" that reset its totals and keep them, each with
// its own caller log. The run is stopped at every operation of the file
// layer in turn (QUORVALE_FAULT), killed or failing; the same command is run
// again and the remaining nights follow; then every file of the board must
// be byte for byte what the uninterrupted nights leave, the history
// "Quorvale.sqlite" row for row.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

const std::string kSeparator(40, '*');

// One call: logon, a download, a door, a message, a bulletin, logoff.
std::vector<std::string> call(const std::string& name, int day, int hour) {
  char date[16];
  std::snprintf(date, sizeof date, "01-%02d-95", day);
  char hh[16];
  std::snprintf(hh, sizeof hh, "%02d", hour);
  std::string at = std::string(hh) + ":";
  return {name + " logged on at " + date + " " + at + "05 at 2400 baud on Node 1.",
          "Downloaded file: FILE" + std::to_string(hour % 3) + ".ZIP.",
          "Executed door: LORD at " + at + "10.",
          "Returned from door at " + at + "20.",
          "Entered message " + std::to_string(hour) + " in Main Board.",
          "Read Bulletin No. " + std::to_string(hour % 2 + 1) + ".",
          name + " logged off at " + date + " " + at + "40.",
          kSeparator};
}

std::string nightLog(int day, const std::vector<std::string>& callers, bool newcomer) {
  std::vector<std::string> lines = {"TriBBS caller log", kSeparator};
  int hour = 8;
  for (const std::string& name : callers) {
    if (newcomer && name == callers.back()) lines.push_back("NEW USER added: " + name);
    for (const std::string& line : call(name, day, hour++)) lines.push_back(line);
  }
  return dosLines(lines);
}

struct Night {
  std::vector<std::string> args;
  std::string log;
};

const Night kNights[] = {
    {{}, nightLog(15, {"JOHN DOE", "JANE ROE"}, false)},
    {{"/A"}, nightLog(16, {"JOHN DOE", "MAX MOE"}, true)},
    {{"/A", "--rotate"}, nightLog(17, {"JANE ROE", "JOHN DOE"}, false)},
    {{}, nightLog(18, {"MAX MOE", "JANE ROE"}, true)},
    {{}, nightLog(19, {"JOHN DOE"}, false)},
};
// The nights of most tests; the two resets follow only where they are asked for.
constexpr int kNightCount = 3;
constexpr int kNightsWithResets = 5;

// A board whose main bulletin, list bulletins and TriBBS files lie in three
// directories, with a main caller log that ends in a Ctrl-Z.
void prepareBoard(const TempDir& dir) {
  writeBoard(dir, "");
  std::vector<std::string> config = {"Test Board", "Sys Op", "BULLETIN.ANS", "BULLETIN.BBS",
                                     "TRIBBS"};
  config.resize(20);
  config[6] = "LISTS\\TOPDOWN";  // line 7
  config[15] = "LISTS\\FILES";   // line 16
  dir.write("QUORVALE.CFG", dosLines(config));
  dir.makeDirectory("LISTS");
  dir.write("TRIBBS/CALLERS.LOG", "old main log\r\n\x1a");
}

// The board without the temporary and staged files of a killed run.
// A temporary file of a phase that ran beside others: ".qvtmp" and a number.
bool isHeldTemporary(const std::string& name) {
  std::size_t at = name.rfind(".qvtmp");
  return at != std::string::npos && at + 6 < name.size() &&
         name.find_first_not_of("0123456789", at + 6) == std::string::npos;
}

FileSnapshot withoutLeftovers(FileSnapshot files) {
  std::erase_if(files, [](const auto& file) {
    return file.first.ends_with(".qvtmp") || file.first.ends_with(".qvnew") ||
           file.first.ends_with(".qvlog") || isHeldTemporary(file.first);
  });
  return files;
}

void startNight(const TempDir& dir, int night) {
  dir.write("TRIBBS/MWORK/CALLERS.LOG", kNights[night].log);
}

// Every run here counts its file operations and leaves the syncs out: a
// killed process loses nothing that a sync would have kept.
ProgramResult runNight(const TempDir& dir, int night, const std::string& fault = "") {
  return runProgram(dir.path(), kNights[night].args,
                    {"QUORVALE_FAULT=nosync;count" + (fault.empty() ? "" : ";" + fault)});
}

// The names of the files in which two states of the board differ.
std::string differences(const FileSnapshot& actual, const FileSnapshot& expected) {
  std::string names;
  for (const auto& [name, bytes] : actual) {
    auto other = expected.find(name);
    if (other == expected.end()) {
      names += " +" + name;
    } else if (other->second != bytes) {
      names += " " + name;
    }
  }
  for (const auto& [name, bytes] : expected) {
    if (actual.find(name) == actual.end()) names += " -" + name;
  }
  return names;
}

void runNights(const TempDir& dir, int from, int to) {
  for (int night = from; night < to; ++night) {
    startNight(dir, night);
    ProgramResult result = runNight(dir, night);
    ASSERT_EQ(result.exitCode, 0) << "night " << night + 1 << ": " << result.err;
    ASSERT_EQ(result.err.find("quorvale"), std::string::npos) << result.err;
  }
}

// The file operations of a night, learnt from QUORVALE_FAULT=count.
long operationsOf(const ProgramResult& result) {
  std::size_t at = result.err.rfind("file operations: ");
  return at == std::string::npos ? 0 : std::stol(result.err.substr(at + 17));
}

// Stops night `night` at each of its file operations in turn, by `action`,
// runs it again and then the remaining nights of the first `nights`, and
// compares the board with the uninterrupted nights.
void stopAtEveryOperation(int night, const std::string& action, int nights = kNightCount) {
  TempDir reference;
  prepareBoard(reference);
  runNights(reference, 0, night);
  startNight(reference, night);
  ProgramResult counted = runNight(reference, night);
  ASSERT_EQ(counted.exitCode, 0) << counted.err;
  const FileSnapshot afterNight = boardState(reference);
  runNights(reference, night + 1, nights);
  const FileSnapshot expected = boardState(reference);
  const long operations = operationsOf(counted);
  ASSERT_GT(operations, 20);
  // The history holds every night, compared by its rows with the board.
  ASSERT_EQ(queryRows(reference.file("Quorvale.sqlite"), "SELECT count(*) FROM nights"),
            std::vector<std::string>{std::to_string(nights)});

  int completedCommits = 0;
  int startedAfresh = 0;
  int pendingNights = 0;  // stopped after the commit point, before the history's step
  for (long n = 1; n <= operations; ++n) {
    SCOPED_TRACE("night " + std::to_string(night + 1) + " stopped (" + action +
                 ") at file operation " + std::to_string(n) + " of " + std::to_string(operations));
    TempDir dir;
    prepareBoard(dir);
    runNights(dir, 0, night);
    startNight(dir, night);
    const FileSnapshot before = boardState(dir);
    ProgramResult stopped = runNight(dir, night, std::to_string(n) + ":" + action);
    if (action == "kill") {
      ASSERT_EQ(stopped.exitCode, 128 + SIGKILL) << stopped.err;
    } else {
      ASSERT_EQ(stopped.exitCode, 2) << stopped.err;
      EXPECT_EQ(stopped.err.find("quorvale: "), 0u) << stopped.err;
    }
    if (dir.exists("Quorvale.Night")) ++pendingNights;
    if (!dir.exists("Quorvale.Jnl")) {
      // Stopped before the commit point, the board is as it was (a run that
      // stopped with a message has removed its files at once); or stopped
      // after its last step.
      FileSnapshot after = boardState(dir);
      if (action == "kill") after = withoutLeftovers(after);
      EXPECT_TRUE(after == before || after == afterNight)
          << "changed:" << differences(after, before);
    }
    ProgramResult again = runNight(dir, night);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    if (again.out.find("Completed the commit of the run of ") != std::string::npos) {
      ++completedCommits;
      EXPECT_NE(again.out.find("That run was this same command, so this run ends here"),
                std::string::npos)
          << again.out;
    } else {
      ++startedAfresh;
    }
    EXPECT_FALSE(dir.exists("Quorvale.Jnl"));
    runNights(dir, night + 1, nights);
    FileSnapshot finished = boardState(dir);
    EXPECT_TRUE(finished == expected) << "differs:" << differences(finished, expected);
    if (::testing::Test::HasFailure()) return;  // one broken step tells enough
  }
  // Both sides of the commit point were reached, and the night waited in
  // "Quorvale.Night" for the history.
  EXPECT_GT(completedCommits, 0);
  EXPECT_GT(startedAfresh, 0);
  EXPECT_GT(pendingNights, 0);
}

// Not re-run under other job counts: AllOrNothing (it runs some hundred nights,
// minutes under ASan)
TEST(AllOrNothing, KilledAtEveryStepOfTheFirstNight) {
  stopAtEveryOperation(0, "kill");
}

TEST(AllOrNothing, KilledAtEveryStepOfTheSecondNight) {
  stopAtEveryOperation(1, "kill");
}

TEST(AllOrNothing, KilledAtEveryStepOfARotatingNight) {
  stopAtEveryOperation(2, "kill");
}

TEST(AllOrNothing, FailingAtEveryStepOfTheSecondNight) {
  stopAtEveryOperation(1, "fail");
}

TEST(AllOrNothing, FailingAtEveryStepOfARotatingNight) {
  stopAtEveryOperation(2, "fail");
}

// A reset over totals writes their backup in its commit: stopped anywhere,
// the board has the totals and no backup, or the reset and its backup.
TEST(AllOrNothing, FailingAtEveryStepOfAResetNight) {
  stopAtEveryOperation(3, "fail", kNightsWithResets);
}

// The next reset replaces that backup: stopped anywhere, the old backup is
// still there, or the new one is.
TEST(AllOrNothing, KilledAtEveryStepOfASecondResetNight) {
  stopAtEveryOperation(4, "kill", kNightsWithResets);
}

// The first operation of the commit of a night: the one after the journal's
// temporary file is created, learnt by failing each operation in turn from
// the end until a failure leaves a journal behind.
long firstCommitOperation(int night) {
  TempDir probe;
  prepareBoard(probe);
  runNights(probe, 0, night);
  startNight(probe, night);
  long operations = operationsOf(runNight(probe, night));
  long first = operations;
  for (long n = operations; n > 0; --n) {
    TempDir dir;
    prepareBoard(dir);
    runNights(dir, 0, night);
    startNight(dir, night);
    runNight(dir, night, std::to_string(n) + ":fail");
    if (!dir.exists("Quorvale.Jnl")) break;
    first = n;
  }
  return first;
}

// A night killed during its commit, then the next night's command: that
// run completes the commit, says so, and goes on to count its own night.
TEST(AllOrNothing, TheNextNightCompletesAnInterruptedCommitAndGoesOn) {
  TempDir reference;
  prepareBoard(reference);
  runNights(reference, 0, kNightCount);
  const FileSnapshot expected = boardState(reference);

  const long commit = firstCommitOperation(1);
  for (long after : {1L, 6L, 12L}) {
    SCOPED_TRACE("killed at file operation " + std::to_string(commit + after));
    TempDir dir;
    prepareBoard(dir);
    runNights(dir, 0, 1);
    startNight(dir, 1);
    ASSERT_EQ(runNight(dir, 1, std::to_string(commit + after) + ":kill").exitCode, 128 + SIGKILL);
    ASSERT_TRUE(dir.exists("Quorvale.Jnl"));
    // A new log takes the name of the one counted.
    dir.write("TRIBBS/MWORK/next.log", kNights[2].log);
    std::filesystem::rename(dir.file("TRIBBS/MWORK/next.log"),
                            dir.file("TRIBBS/MWORK/CALLERS.LOG"));
    ProgramResult next = runNight(dir, 2);
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_NE(next.out.find("\nCompleted the commit of the run of "), std::string::npos);
    EXPECT_EQ(next.out.find("same command"), std::string::npos);
    FileSnapshot finished = boardState(dir);
    EXPECT_TRUE(finished == expected) << "differs:" << differences(finished, expected);
  }
}

// A log rewritten in place while a commit waits to be completed has lost the
// bytes that were counted: the commit cannot be completed and says so.
TEST(AllOrNothing, ALogRewrittenInPlaceBeforeTheCommitIsCompletedStops) {
  TempDir dir;
  prepareBoard(dir);
  runNights(dir, 0, 1);
  startNight(dir, 1);
  const long commit = firstCommitOperation(1);
  ASSERT_EQ(runNight(dir, 1, std::to_string(commit + 6) + ":kill").exitCode, 128 + SIGKILL);
  startNight(dir, 2);  // truncates the log and writes the next night into it
  ProgramResult next = runNight(dir, 2);
  EXPECT_EQ(next.exitCode, 2);
  EXPECT_NE(next.err.find("quorvale: TRIBBS/MWORK/CALLERS.LOG: the unfinished run cannot be "
                          "completed: the file no longer begins with the " +
                          std::to_string(kNights[1].log.size()) +
                          " bytes that run read (remove Quorvale.Jnl to go on without it)\n"),
            std::string::npos)
      << next.err;
  EXPECT_TRUE(dir.exists("Quorvale.Jnl"));
}

// A second run while one is in progress stops at once and changes nothing;
// --help does not wait for the lock; the first run then ends as usual.
TEST(OneRunAtATime, ASecondRunStopsAtOnce) {
  TempDir reference;
  prepareBoard(reference);
  runNights(reference, 0, 2);
  const FileSnapshot expected = boardState(reference);

  for (const char* step : {"1", "40", "250"}) {
    SCOPED_TRACE(std::string("first run held at file operation ") + step);
    TempDir dir;
    prepareBoard(dir);
    runNights(dir, 0, 1);
    startNight(dir, 1);
    RunningProgram first = startProgram(dir.path(), kNights[1].args,
                                        {std::string("QUORVALE_FAULT=") + step + ":stop"});
    ASSERT_TRUE(waitUntilStopped(first));
    const FileSnapshot held = snapshotFiles(dir);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/A"}, std::vector<std::string>{"--rotate"}}) {
      ProgramResult second = runProgram(dir.path(), args);
      EXPECT_EQ(second.exitCode, 2);
      EXPECT_EQ(second.err, "quorvale: another run is in progress on this board (pid " +
                                std::to_string(first.pid) + ")\n");
      EXPECT_EQ(second.out, "");
    }
    EXPECT_EQ(runProgram(dir.path(), {"--help"}).exitCode, 0);
    EXPECT_TRUE(snapshotFiles(dir) == held) << differences(snapshotFiles(dir), held);
    ProgramResult ended = finishProgram(first);
    ASSERT_EQ(ended.exitCode, 0) << ended.err;
    FileSnapshot finished = boardState(dir);
    EXPECT_TRUE(finished == expected) << "differs:" << differences(finished, expected);
  }
}

// The main caller log cannot grow during the commit (a file-size limit, as a
// full disk): the run stops after its commit point with exit 2; the next run
// completes the commit without a line lost, doubled or merged.
TEST(AllOrNothing, FullDiskWhileTheNightIsHandedOver) {
  const std::string oldMainLog = dosLines(std::vector<std::string>(800, std::string(60, 'm')));
  auto board = [&](const TempDir& dir) {
    prepareBoard(dir);
    dir.write("TRIBBS/CALLERS.LOG", oldMainLog);
    runNights(dir, 0, 1);
    startNight(dir, 1);
  };
  TempDir reference;
  board(reference);
  ASSERT_EQ(runNight(reference, 1).exitCode, 0);
  const FileSnapshot expected = boardState(reference);
  const long mainLogSize = static_cast<long>(reference.read("TRIBBS/CALLERS.LOG").size());

  TempDir dir;
  board(dir);
  ProgramResult full = runProgram(dir.path(), kNights[1].args, {}, mainLogSize - 300);
  EXPECT_EQ(full.exitCode, 2);
  EXPECT_EQ(full.err,
            "quorvale: TRIBBS/CALLERS.LOG: write error: File too large (the next run completes "
            "this run)\n");
  EXPECT_TRUE(dir.exists("Quorvale.Jnl"));
  ProgramResult again = runProgram(dir.path(), kNights[1].args);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("Completed the commit of the run of "), std::string::npos);
  FileSnapshot finished = boardState(dir);
  EXPECT_TRUE(finished == expected) << "differs:" << differences(finished, expected);
}

// A live board writes to the analysed log during the run: what it wrote
// after the run read the log is neither handed over nor removed by
// --rotate, and the next night counts it.
TEST(Rotate, BytesWrittenDuringTheRunStayForTheNextNight) {
  // TriBBS begins each call it logs with the separator line.
  std::vector<std::string> lateCall = call("LATE CALLER", 17, 22);
  lateCall.insert(lateCall.begin(), kSeparator);
  const std::string late = dosLines(lateCall);
  for (long before : {1L, 5L}) {
    TempDir dir;
    prepareBoard(dir);
    runNights(dir, 0, 2);
    startNight(dir, 2);
    dir.write("late.txt", late);
    const std::string mainLogBefore = dir.read("TRIBBS/CALLERS.LOG");
    long commit = firstCommitOperation(2);
    std::string grow =
        std::to_string(commit - before) + ":append:TRIBBS/MWORK/CALLERS.LOG:late.txt";
    SCOPED_TRACE(grow);
    ProgramResult night = runNight(dir, 2, grow);
    ASSERT_EQ(night.exitCode, 0) << night.err;
    EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), late);
    EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), mainLogBefore + kNights[2].log);
    EXPECT_EQ(night.out.find("Ctrl-Z"), std::string::npos);

    ProgramResult next = runProgram(dir.path(), {"/A", "--rotate"});
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), "");
    EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), mainLogBefore + kNights[2].log + late);
    EXPECT_NE(dir.read("DAT1.pas").find("LATE CALLER"), std::string::npos);
  }
}

// A Ctrl-Z ends the reading and the night's region: the bytes after it are
// neither counted nor handed over, --rotate removes the Ctrl-Z with the
// counted bytes and leaves what follows it for the next night, and each run
// that meets it says so in a warning, also under --quiet.
TEST(Rotate, BytesAfterACtrlZAreTheNextNights) {
  TempDir dir;
  prepareBoard(dir);
  // A call written after the Ctrl-Z (by a writer that did not drop it).
  const std::string after =
      dosLines({"MAX MOE logged on at 01-15-95 10:05 at 2400 baud on Node 1.",
                "Entered message 10 in Main Board.", "MAX MOE logged off at 01-15-95 10:40."});
  dir.write("TRIBBS/MWORK/CALLERS.LOG", kNights[0].log + "\x1a" + after);
  ProgramResult result = runProgram(dir.path(), {"--rotate", "-q"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), after);
  EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), "old main log\r\n" + kNights[0].log);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "quorvale: warning: TRIBBS\\Mwork\\Callers.log: a Ctrl-Z at byte " +
                            std::to_string(kNights[0].log.size()) + " ended the reading; the " +
                            std::to_string(after.size()) +
                            " bytes after it wait for the next run.\n");
  // The next night reads them as the rest of the log.
  ProgramResult next = runProgram(dir.path(), {"/A", "--rotate", "-q"});
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(next.err, "");
  EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), "");
  EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), "old main log\r\n" + kNights[0].log + after);
  EXPECT_NE(dir.read("DAT1.pas").find("MAX MOE"), std::string::npos);
  // A Ctrl-Z as the last byte, as DOS editors leave it, is no warning.
  dir.write("TRIBBS/MWORK/CALLERS.LOG", kNights[1].log + "\x1a");
  ProgramResult last = runProgram(dir.path(), {"/A", "--rotate", "-q"});
  ASSERT_EQ(last.exitCode, 0) << last.err;
  EXPECT_EQ(last.err, "");
  EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), "");
}

std::string recordedDate(const TempDir& dir) {
  std::string record = dir.read("Quorvale.Run");
  std::size_t at = record.find("\r\ndate=");
  return at == std::string::npos ? "" : record.substr(at + 7, record.find("\r\n", at + 2) - at - 7);
}

// Under /A a log that holds exactly the bytes the last run counted is not
// counted again unless --recount says so; anything else is counted. What
// reaches the main caller log is what was not handed over before.
TEST(CountedOnce, TheSameLogIsCountedAgainOnlyWithRecount) {
  struct Case {
    const char* what;
    std::string log;
    std::vector<std::string> args;
    bool countedAgain;
    std::string handedOver;  // what the main caller log gains
    int logons;              // counter 1 of the store afterwards
  };
  const std::string more =
      dosLines({"MAX MOE logged on at 01-15-95 10:05 at 2400 baud on Node 1.",
                "Entered message 10 in Main Board.", "MAX MOE logged off at 01-15-95 10:40."});
  const std::string other = "X" + kNights[0].log.substr(1);
  const Case cases[] = {
      {"the same log", kNights[0].log, {"/A"}, false, "", 2},
      {"the same log, quietly", kNights[0].log, {"/A", "-q"}, false, "", 2},
      {"a Ctrl-Z and junk after the same bytes", kNights[0].log + "\x1ajunk", {"/A"}, false, "", 2},
      // What a live board wrote since then waits for its call to end.
      {"a call going on after the same bytes",
       kNights[0].log + "MAX MOE logged on at 01-15-95 10:05 at 2400 baud on Node 1.\r\n",
       {"/A"},
       false,
       "",
       2},
      {"half a line after the same bytes",
       kNights[0].log + "MAX MOE logged o",
       {"/A"},
       false,
       "",
       2},
      {"the same log with --recount", kNights[0].log, {"/A", "--recount"}, true, "", 4},
      {"the same log without /A", kNights[0].log, {}, true, "", 2},
      // A log that grew is continued: under /A only what follows is counted.
      {"one call more", kNights[0].log + more, {"/A"}, true, more, 3},
      {"one call more without /A", kNights[0].log + more, {}, true, more, 3},
      {"one call more with --recount", kNights[0].log + more, {"/A", "--recount"}, true, more, 5},
      {"the same length, other bytes", other, {"/A"}, true, other, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    prepareBoard(dir);
    runNights(dir, 0, 1);
    const std::string date = recordedDate(dir);
    ASSERT_EQ(date.size(), 19u) << dir.read("Quorvale.Run");
    dir.write("TRIBBS/MWORK/CALLERS.LOG", c.log);
    const FileSnapshot before = snapshotFiles(dir);
    ProgramResult result = runProgram(dir.path(), c.args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    bool quiet = c.args.size() > 1 && c.args[1] == "-q";
    const std::string counted =
        "The caller log TRIBBS\\Mwork\\Callers.log was already counted by "
        "the run of " +
        date + "; --recount counts it again.\n";
    // The notice is a warning: also on standard error, quiet or not.
    EXPECT_EQ(result.err, c.countedAgain ? "" : "quorvale: warning: " + counted);
    EXPECT_EQ(result.out.find(counted) != std::string::npos, !c.countedAgain && !quiet)
        << result.out;
    if (quiet) {
      EXPECT_EQ(result.out, "");
    }
    if (c.countedAgain) {
      EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), before.at("TRIBBS/CALLERS.LOG") + c.handedOver);
    } else {
      EXPECT_TRUE(snapshotFiles(dir) == before) << differences(snapshotFiles(dir), before);
    }
    const std::string store = dir.read("Quorvale.Dat");
    EXPECT_EQ(store.substr(0, store.find('\r')), std::to_string(c.logons));
  }
}

// Mistakes that a run finds late stop it before its commit: the board is
// left as it was, even where the reset or earlier phases had already
// prepared their files.
TEST(AllOrNothing, LateMistakesChangeNothing) {
  struct Case {
    const char* what;
    int line;  // of the configuration, changed to `text`
    std::string text;
    std::vector<std::string> args;
    bool removeMenu;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {"main bulletin in a missing directory", 3, "NODIR\\BULLETIN.ANS", {"/A"}, false, 2, "NODIR"},
      {"list bulletin in a missing directory", 6, "NODIR\\TOPUP", {"/A"}, false, 2, "NODIR"},
      {"TriBBS directory mistyped, with the reset", 5, "TRIBS", {}, false, 2, "TRIBS"},
      {"bulletin menu missing", 0, "", {"/A"}, true, 1, "bulletin menu not found"},
      {"bulletin menu missing, with the reset", 0, "", {}, true, 1, "bulletin menu not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    prepareBoard(dir);
    runNights(dir, 0, 1);
    startNight(dir, 1);
    if (c.line > 0) {
      std::vector<std::string> config = splitDosLines(dir.read("QUORVALE.CFG"));
      config[static_cast<std::size_t>(c.line - 1)] = c.text;
      dir.write("QUORVALE.CFG", dosLines(config));
    }
    if (c.removeMenu) std::filesystem::remove(dir.file("TRIBBS/NWORK/BULLETIN.MNU"));
    const FileSnapshot before = snapshotFiles(dir);
    ProgramResult result = runProgram(dir.path(), c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    FileSnapshot after = snapshotFiles(dir);
    EXPECT_TRUE(after == before) << "changed:" << differences(after, before);
  }
}

// A log of which nothing was counted is never taken for one counted already.
TEST(CountedOnce, AnEmptyLogIsAlwaysRead) {
  TempDir dir;
  prepareBoard(dir);
  for (int run = 0; run < 2; ++run) {
    ProgramResult result = runProgram(dir.path(), {"/A"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.find("already counted"), std::string::npos);
  }
  EXPECT_NE(dir.read("Quorvale.Run").find("\r\nlength=0\r\n"), std::string::npos);
}

}  // namespace
}  // namespace quorvale::testing
