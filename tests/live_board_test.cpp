// Whole-program tests of a live board: TriBBS goes on writing the analysed
// caller log before, during and after the nights. Every byte it writes must
// end up once in the main caller log and be counted once, by the night that
// read it whole or by a later one; no line lost, doubled, merged or cut.
//
// The writer is the test hook's "append" step (QUORVALE_FAULT), which adds
// bytes to the log before a chosen file operation of the run: a call in
// pieces, a line in two halves, a call whose logon comes before a night and
// whose logoff after it; the test itself, holding the log open across the
// rotation; and a writer process that writes calls and lines at moments of
// its own while nights run and are killed. What the nights count is
// compared with one night that reads the whole log at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

const std::string kSeparator(40, '*');

// One call, its lines in order: logon, a download, a door, a message, a
// bulletin, logoff; TriBBS begins it with the separator line.
std::string call(const std::string& name, int hour) {
  char at[8];
  std::snprintf(at, sizeof at, "%02d:", hour);
  return dosLines({kSeparator, name + " logged on at 01-15-95 " + at + "05 at 2400 baud on Node 1.",
                   "Downloaded file: FILE" + std::to_string(hour % 3) + ".ZIP.",
                   "Executed door: LORD at " + std::string(at) + "10.",
                   "Returned from door at " + std::string(at) + "20.",
                   "Entered message " + std::to_string(hour) + " in Main Board.",
                   "Read Bulletin No. " + std::to_string(hour % 2 + 1) + ".",
                   name + " logged off at 01-15-95 " + at + "40."});
}

const std::string kMainLog = "old main log\r\n";
const std::string kFirstNight = "TriBBS caller log\r\n" + call("JOHN DOE", 8) + call("JANE ROE", 9);
// A call TriBBS is writing while the night runs, in three pieces: before the
// run, during it (ending inside a line) and after it.
const std::string kLongCall = call("MAX MOE", 10);
const std::string kBeforeRun = kLongCall.substr(0, kLongCall.find("Executed"));
const std::string kDuringRun =
    kLongCall.substr(kBeforeRun.size(), kLongCall.find("in Main Board") - kBeforeRun.size());
const std::string kAfterRun = kLongCall.substr(kBeforeRun.size() + kDuringRun.size());
const std::string kNextCall = call("ANN POE", 11);

void prepareLiveBoard(const TempDir& dir, const std::string& log) {
  writeBoard(dir, log);
  dir.write("TRIBBS/CALLERS.LOG", kMainLog);
}

ProgramResult run(const TempDir& dir, const std::string& jobs, const std::string& fault = "",
                  bool rotate = true) {
  std::vector<std::string> args = {"/A", "-q"};
  if (rotate) args.push_back("--rotate");
  std::size_t from = 0;
  for (std::size_t space; (space = jobs.find(' ', from)) != std::string::npos; from = space + 1) {
    args.push_back(jobs.substr(from, space - from));
  }
  args.push_back(jobs.substr(from));
  return runProgram(dir.path(), args,
                    {"QUORVALE_FAULT=nosync;count" + (fault.empty() ? "" : ";" + fault)});
}

long operationsOf(const ProgramResult& result) {
  std::size_t at = result.err.rfind("file operations: ");
  return at == std::string::npos ? 0 : std::stol(result.err.substr(at + 17));
}

// What one night reading the whole log at once counts.
struct WholeLog {
  std::string stats;  // Quorvale.Dat
  std::string users;  // DAT1.pas
};

const std::string kEverything = kFirstNight + kBeforeRun + kDuringRun + kAfterRun + kNextCall;

WholeLog countWholeLog() {
  TempDir reference;
  prepareLiveBoard(reference, kEverything);
  EXPECT_EQ(run(reference, "--jobs=1").exitCode, 0);
  EXPECT_EQ(reference.read("TRIBBS/CALLERS.LOG"), kMainLog + kEverything);
  return {reference.read("Quorvale.Dat"), reference.read("DAT1.pas")};
}

// TriBBS ends the long call and writes another; the night after counts
// them, and the nights together count and hand over the whole log once.
void finishTheNights(const TempDir& dir, const std::string& jobs, bool rotate,
                     const WholeLog& whole) {
  dir.write("TRIBBS/MWORK/CALLERS.LOG",
            dir.read("TRIBBS/MWORK/CALLERS.LOG") + kAfterRun + kNextCall);
  ProgramResult next = run(dir, jobs, "", rotate);
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + kEverything);
  EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), rotate ? "" : kEverything);
  EXPECT_EQ(dir.read("Quorvale.Dat"), whole.stats);
  EXPECT_EQ(dir.read("DAT1.pas"), whole.users);
}

// A night whose log gains the middle of a call (ending inside a line) at
// each file operation in turn, then the night after, once the call has
// ended and another has been written: together they count and hand over
// what one night reading the whole log does.
// Not re-run under other job counts: LiveBoard (it sets the jobs itself)
TEST(LiveBoard, ACallWrittenDuringTheNightsIsCountedAndHandedOverOnce) {
  const WholeLog whole = countWholeLog();
  ASSERT_NE(whole.users.find("MAX MOE"), std::string::npos);

  struct Setting {
    std::string jobs;
    bool rotate;
  };
  const Setting settings[] = {{"--jobs=1", true},
                              {"--jobs=8 --chunk-bytes=61", true},
                              {"--jobs=1", false},
                              {"--jobs=8 --chunk-bytes=61", false}};
  for (const Setting& setting : settings) {
    const std::string& jobs = setting.jobs;
    const bool rotate = setting.rotate;
    TempDir probe;
    prepareLiveBoard(probe, kFirstNight + kBeforeRun);
    const long operations = operationsOf(run(probe, jobs, "", rotate));
    ASSERT_GT(operations, 10);
    // Twenty operations spread over the night, the analysis' among them.
    const long step = std::max(1L, operations / 20);
    for (long at = 1; at <= operations; at += step) {
      SCOPED_TRACE(jobs + (rotate ? " --rotate" : "") + ", the call goes on at file operation " +
                   std::to_string(at));
      TempDir dir;
      prepareLiveBoard(dir, kFirstNight + kBeforeRun);
      dir.write("during.txt", kDuringRun);
      ProgramResult night = run(
          dir, jobs, std::to_string(at) + ":append:TRIBBS/MWORK/CALLERS.LOG:during.txt", rotate);
      ASSERT_EQ(night.exitCode, 0) << night.err;
      // The call that had not ended stays in the log, whole, for the next night.
      EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + kFirstNight);
      EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"),
                (rotate ? "" : kFirstNight) + kBeforeRun + kDuringRun);
      EXPECT_EQ(dir.read("DAT1.pas").find("MAX MOE"), std::string::npos);

      finishTheNights(dir, jobs, rotate, whole);
      if (HasFailure()) return;
    }
  }
}

// Nights killed at file operations spread over the run, while the call goes
// on, and run again: the killed night is completed or done again, the next
// night counts the rest, and together they count and hand over what one
// night reading the whole log does.
// Kills a night at chosen operations while a call goes on, on the job
// counts given.
void killNightsWhileACallGoesOn(const std::vector<std::string>& jobCounts) {
  const WholeLog whole = countWholeLog();
  for (const bool rotate : {true, false}) {
    for (const std::string& jobs : jobCounts) {
      TempDir probe;
      prepareLiveBoard(probe, kFirstNight + kBeforeRun);
      const long operations = operationsOf(run(probe, jobs, "", rotate));
      ASSERT_GT(operations, 10);
      // Fifteen kills spread over the night, each a few operations after
      // the call went on, and on one thread every operation of the
      // commit's last steps (the hand-over and the rotation).
      std::vector<long> chosen;
      for (long at = 2; at <= operations; at += std::max(1L, operations / 15)) chosen.push_back(at);
      if (jobs == "--jobs=1") {
        for (long at = std::max(2L, operations - 14); at <= operations; ++at) chosen.push_back(at);
      }
      for (long at : chosen) {
        const long kill = std::min(operations, at + 3);
        SCOPED_TRACE(jobs + (rotate ? " --rotate" : "") + ", the call goes on at operation " +
                     std::to_string(at) + ", killed at " + std::to_string(kill));
        TempDir dir;
        prepareLiveBoard(dir, kFirstNight + kBeforeRun);
        dir.write("during.txt", kDuringRun);
        ProgramResult killed =
            run(dir, jobs,
                std::to_string(at) + ":append:TRIBBS/MWORK/CALLERS.LOG:during.txt;" +
                    std::to_string(kill) + ":kill",
                rotate);
        ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;
        ProgramResult again = run(dir, jobs, "", rotate);
        ASSERT_EQ(again.exitCode, 0) << again.err;
        finishTheNights(dir, jobs, rotate, whole);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST(LiveBoard, KilledNightsRunAgainAndCountEveryCallOnce) {
  killNightsWhileACallGoesOn({"--jobs=1"});
}

// On eight jobs with small pieces the file operations of the phases and of
// the history fall in another order from run to run.
TEST(LiveBoard, KilledNightsRunAgainAndCountEveryCallOnceOnEightJobs) {
  killNightsWhileACallGoesOn({"--jobs=8 --chunk-bytes=61"});
}

// TriBBS appends a line of its own to the main caller log at each file
// operation of a night's commit in turn, and the night is killed a few
// operations later and run again, or not: the main log ends up holding its
// old lines, the night's lines together and in order, and the foreign line
// once, whole, before or after them.
TEST(LiveBoard, LinesAnotherWriterAddsToTheMainLogDuringTheHandOverStay) {
  const std::string foreign = "A LINE TRIBBS WROTE\r\n";
  for (const std::string jobs : {"--jobs=1", "--jobs=8 --chunk-bytes=61"}) {
    for (const bool rotate : {true, false}) {
      TempDir probe;
      prepareLiveBoard(probe, kFirstNight);
      const long operations = operationsOf(run(probe, jobs, "", rotate));
      ASSERT_GT(operations, 40);
      const long step = jobs == "--jobs=1" ? 1 : 4;
      for (long at = operations - 40; at <= operations; at += step) {
        for (const bool kill : {false, true}) {
          SCOPED_TRACE(jobs + (rotate ? " --rotate" : "") + ", a line at operation " +
                       std::to_string(at) + (kill ? ", killed 3 later" : ""));
          TempDir dir;
          prepareLiveBoard(dir, kFirstNight);
          dir.write("foreign.txt", foreign);
          std::string fault = std::to_string(at) + ":append:TRIBBS/CALLERS.LOG:foreign.txt";
          if (kill)
            fault.append(";").append(std::to_string(std::min(operations, at + 3))) += ":kill";
          ProgramResult night = run(dir, jobs, fault, rotate);
          if (kill) {
            ASSERT_EQ(night.exitCode, 128 + SIGKILL) << night.err;
            night = run(dir, jobs, "", rotate);
          }
          ASSERT_EQ(night.exitCode, 0) << night.err;
          const std::string main = dir.read("TRIBBS/CALLERS.LOG");
          EXPECT_TRUE(main == kMainLog + kFirstNight + foreign ||
                      main == kMainLog + foreign + kFirstNight)
              << main;
          if (HasFailure()) return;
        }
      }
    }
  }
}

// The number of the first operation of a run traced to `trace` whose line
// ends with `text` (followed by its line end); 0 when there is none.
long tracedOperation(const std::string& trace, const std::string& text) {
  const std::size_t at = trace.find(text + "\n");
  if (at == std::string::npos) return 0;
  const std::size_t line = trace.rfind('\n', at);
  return std::stol(trace.substr(line == std::string::npos ? 0 : line + 1));
}

// The operation at which a traced --rotate night gives the rotated log the
// analysed log's name.
long rotatedAt(const std::string& trace) {
  return tracedOperation(trace, "/CALLERS.LOG.qvtmp TRIBBS/MWORK/CALLERS.LOG");
}

// TriBBS appends two lines to the analysed log, opening and closing it for
// each, two file operations apart, each pair in turn over the last
// operations of a --rotate night (its rotation among them): the rotated log
// holds both lines in the order they were written, and nothing else. (The
// one place where they may come out in the other order is a first line
// written in the instant before the rename, which the hook's append at the
// rename itself stands for, and a second one written after it before the
// rotation carries the first one over.)
TEST(LiveBoard, LinesWrittenOneAfterTheOtherAcrossTheRotationStayInOrder) {
  const std::string first = kNextCall.substr(0, kNextCall.size() / 2);
  const std::string second = kNextCall.substr(first.size());
  TempDir probe;
  prepareLiveBoard(probe, kFirstNight);
  const long operations = operationsOf(run(probe, "--jobs=1", "trace:" + probe.file("trace")));
  // The rename of a night without lines written meanwhile is among the pairs.
  const long rename = rotatedAt(probe.read("trace"));
  ASSERT_GT(rename, operations - 20);
  ASSERT_LT(rename, operations - 2);
  for (long at = operations - 20; at + 2 <= operations; ++at) {
    SCOPED_TRACE("lines at operations " + std::to_string(at) + " and " + std::to_string(at + 2));
    TempDir dir;
    prepareLiveBoard(dir, kFirstNight);
    dir.write("first.txt", first);
    dir.write("second.txt", second);
    ProgramResult night =
        run(dir, "--jobs=1",
            std::to_string(at) + ":append:TRIBBS/MWORK/CALLERS.LOG:first.txt;" +
                std::to_string(at + 2) +
                ":append:TRIBBS/MWORK/CALLERS.LOG:second.txt;trace:" + dir.file("trace"));
    ASSERT_EQ(night.exitCode, 0) << night.err;
    const long renamed = rotatedAt(dir.read("trace"));
    ASSERT_GT(renamed, 0);
    EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + kFirstNight);
    const std::string log = dir.read("TRIBBS/MWORK/CALLERS.LOG");
    if (at == renamed) {
      EXPECT_TRUE(log == kNextCall || log == second + first) << log;
    } else {
      EXPECT_EQ(log, kNextCall);
    }
    if (HasFailure()) return;
  }
}

// The inode of a file (0 when it is missing).
ino_t inodeOf(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The first file operation of a --rotate night on one job over the first
// night's log before which the rotated log has taken the analysed log's
// name; 0 when none is found.
long firstOperationAfterTheRotation() {
  TempDir probe;
  prepareLiveBoard(probe, kFirstNight);
  const long operations = operationsOf(run(probe, "--jobs=1"));
  for (long at = std::max(1L, operations - 12); at <= operations; ++at) {
    TempDir dir;
    prepareLiveBoard(dir, kFirstNight);
    const ino_t before = inodeOf(dir.file("TRIBBS/MWORK/CALLERS.LOG"));
    RunningProgram night = startProgram(dir.path(), {"/A", "-q", "--rotate", "--jobs=1"},
                                        {"QUORVALE_FAULT=nosync;" + std::to_string(at) + ":stop"});
    if (!waitUntilStopped(night)) continue;
    const bool rotated = inodeOf(dir.file("TRIBBS/MWORK/CALLERS.LOG")) != before;
    ::kill(night.pid, SIGKILL);
    finishProgram(night);
    if (rotated) return at;
  }
  return 0;
}

// The next call as a writer that keeps the log open writes it, in two halves.
const std::string kFirstHalf = kNextCall.substr(0, kNextCall.size() / 2);
const std::string kSecondHalf = kNextCall.substr(kFirstHalf.size());

// A writer that opened the log before the rotation and keeps it open goes
// on writing into the old file: what it writes there before it closes it,
// also after the rotation carried over what the old file held, reaches the
// rotated log, in order, and the next night counts it.
TEST(LiveBoard, AWriterThatKeepsTheLogOpenAcrossTheRotationLosesNothing) {
  const long rotated = firstOperationAfterTheRotation();
  ASSERT_GT(rotated, 0);

  TempDir dir;
  prepareLiveBoard(dir, kFirstNight);
  int writer =
      ::open(dir.file("TRIBBS/MWORK/CALLERS.LOG").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // Stopped once the new log has the name, and again at the end of the
  // first carrying over (the sync of the directory, then its open, the
  // journal's "carrying" mark: open, write, sync; its write, sync and the
  // journal's "carried" mark: open, write, sync).
  RunningProgram night = startProgram(dir.path(), {"/A", "-q", "--rotate", "--jobs=1"},
                                      {"QUORVALE_FAULT=nosync;" + std::to_string(rotated) +
                                       ":stop;" + std::to_string(rotated + 9) + ":stop"});
  ASSERT_TRUE(waitUntilStopped(night));
  ASSERT_EQ(::write(writer, kFirstHalf.data(), kFirstHalf.size()),
            static_cast<ssize_t>(kFirstHalf.size()));
  ::kill(night.pid, SIGCONT);
  ASSERT_TRUE(waitUntilStopped(night));
  EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), kFirstHalf);
  ASSERT_EQ(::write(writer, kSecondHalf.data(), kSecondHalf.size()),
            static_cast<ssize_t>(kSecondHalf.size()));
  ::close(writer);
  ProgramResult result = finishProgram(night);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + kFirstNight);
  EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), kNextCall);

  ASSERT_EQ(run(dir, "--jobs=1").exitCode, 0);
  EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + kFirstNight + kNextCall);
  EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), "");
  EXPECT_NE(dir.read("DAT1.pas").find("ANN POE"), std::string::npos);
}

// Whether a commit journal announces a carrying over ("carrying") that its
// last "carried" mark does not follow.
bool carryingUnmarked(const std::string& journal) {
  const std::size_t carrying = journal.rfind("\ncarrying\t");
  const std::size_t carried = journal.rfind("\ncarried\t");
  return carrying != std::string::npos && (carried == std::string::npos || carried < carrying);
}

// The operation at which a traced run deletes the commit journal.
long journalDeletedAt(const std::string& trace) {
  return tracedOperation(trace, " unlink Quorvale.Jnl");
}

// A writer that keeps the old log open writes half a call into it once the
// rotated log has its name; the night is killed at each operation after
// that in turn (the carrying over of those bytes and its marks among them),
// then the writer ends the call and closes the log. The run after it
// completes the commit: the rotated log holds the call once, whole and in
// order, whether the killed night had carried the first half over or not,
// and the night after counts it and hands it over once. Where the night
// was killed after a carrying over was announced and before it was marked
// done, the run that completes the commit is also killed at each of its
// operations up to the journal's removal, and the run after it completes it.
TEST(LiveBoard, ANightKilledWhileItCarriesOverLateBytesCarriesThemOnce) {
  const long rotated = firstOperationAfterTheRotation();
  ASSERT_GT(rotated, 0);
  TempDir reference;
  prepareLiveBoard(reference, kFirstNight + kNextCall);
  ASSERT_EQ(run(reference, "--jobs=1").exitCode, 0);

  struct Outcome {
    bool carrying = false;          // killed while it carried over the old log's bytes
    bool carryingUnmarked = false;  // the killed night's journal
    long completedAt = 0;           // the completing run's removal of the journal
  };
  // The night killed at `kill` (after the rotation), then the run that
  // completes it, killed at `killAgain` when that is not 0, and the nights
  // after. Nothing is run after a night that ended or was killed after it
  // stopped carrying over (the pinned old log gone: the writer held it
  // longer than the rotation waits).
  auto killedNight = [&](long kill, long killAgain) {
    Outcome outcome;
    TempDir dir;
    prepareLiveBoard(dir, kFirstNight);
    int writer =
        ::open(dir.file("TRIBBS/MWORK/CALLERS.LOG").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    EXPECT_GE(writer, 0);
    RunningProgram night = startProgram(dir.path(), {"/A", "-q", "--rotate", "--jobs=1"},
                                        {"QUORVALE_FAULT=nosync;" + std::to_string(rotated) +
                                         ":stop;" + std::to_string(kill) + ":kill"});
    EXPECT_TRUE(waitUntilStopped(night));
    EXPECT_EQ(::write(writer, kFirstHalf.data(), kFirstHalf.size()),
              static_cast<ssize_t>(kFirstHalf.size()));
    ::kill(night.pid, SIGCONT);
    ProgramResult killed = finishProgram(night);
    EXPECT_EQ(::write(writer, kSecondHalf.data(), kSecondHalf.size()),
              static_cast<ssize_t>(kSecondHalf.size()));
    ::close(writer);
    if (killed.exitCode == 0 || !dir.exists("TRIBBS/MWORK/CALLERS.LOG.qvlog")) return outcome;
    outcome.carrying = true;
    EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;
    outcome.carryingUnmarked = carryingUnmarked(dir.read("Quorvale.Jnl"));
    if (killAgain > 0) {
      ProgramResult again = run(dir, "--jobs=1", std::to_string(killAgain) + ":kill");
      EXPECT_EQ(again.exitCode, 128 + SIGKILL) << again.err;
    }
    ProgramResult completed = run(dir, "--jobs=1", "trace:" + dir.file("trace"));
    EXPECT_EQ(completed.exitCode, 0) << completed.err;
    outcome.completedAt = journalDeletedAt(dir.read("trace"));
    EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + kFirstNight);
    EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), kNextCall);
    ProgramResult next = run(dir, "--jobs=1");
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + kFirstNight + kNextCall);
    EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), "");
    EXPECT_EQ(dir.read("Quorvale.Dat"), reference.read("Quorvale.Dat"));
    EXPECT_EQ(dir.read("DAT1.pas"), reference.read("DAT1.pas"));
    return outcome;
  };
  bool sawCarryingUnmarked = false;
  for (long kill = rotated + 1; kill < rotated + 30; ++kill) {
    SCOPED_TRACE("killed at operation " + std::to_string(kill));
    const Outcome outcome = killedNight(kill, 0);
    if (!outcome.carrying || HasFailure()) break;
    if (!outcome.carryingUnmarked) continue;
    sawCarryingUnmarked = true;
    ASSERT_GT(outcome.completedAt, 0);
    for (long killAgain = 1; killAgain <= outcome.completedAt; ++killAgain) {
      SCOPED_TRACE("the run that completes it killed at operation " + std::to_string(killAgain));
      killedNight(kill, killAgain);
      if (HasFailure()) return;
    }
  }
  EXPECT_TRUE(sawCarryingUnmarked) << "no kill fell between a carrying over and its mark";
}

// The random live board: a writer process of its own appends calls to the
// analysed log and lines to the main caller log at moments of its own,
// while nights on one job and on eight, with and without --rotate, run,
// are killed at a random moment or at a chosen file operation, and run
// again. The choices come from a seed (QUORVALE_LIVE_SEED gives one; the
// seed is in every failure's trace), the moments from the machine.

// What the writer is told through its command pipe, one byte each.
constexpr char kHoldAfterLogon = 'h';  // stop after the next logon line, say so, wait
constexpr char kRelease = 'r';         // go on after the logon
constexpr char kStop = 's';            // end after the call under way
constexpr char kHolding = 'H';         // its answer: a call's logon is written, the call waits

// The writer process; killed, should the test end before it stops it.
struct LiveWriter {
  int pid = -1;
  int commands = -1;  // the test writes
  int replies = -1;   // the test reads
  LiveWriter() = default;
  LiveWriter(const LiveWriter&) = delete;
  LiveWriter& operator=(const LiveWriter&) = delete;
  ~LiveWriter() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (commands >= 0) ::close(commands);
    if (replies >= 0) ::close(replies);
  }
};

// Appends `bytes` to `path` (open, one write, close), as a DOS program that
// flushes a piece does; false when the file cannot be opened.
bool appendPiece(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  bool whole = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return whole;
}

// The writer's loop, in the child process: call after call by callers
// "LIVE CALLER N" (N from 0), each line written whole or in two pieces, or
// the whole call in one write, each piece by an open, a write and a close;
// now and then a line "FOREIGN LINE N" in the main caller log. Everything
// it wrote to the analysed log is also appended to `records`/analysed, and
// every foreign line to `records`/foreign. It ends with status 3 when it
// cannot append to the analysed log, 5 to the main log, 4 to its records
// and 6 when it cannot answer.
[[noreturn]] void writeLikeTriBBS(unsigned seed, bool separatorAfter, const std::string& board,
                                  const std::string& records, int commands, int replies) {
  std::mt19937 random(seed);
  const std::string log = board + "/TRIBBS/MWORK/CALLERS.LOG";
  const std::string main = board + "/TRIBBS/CALLERS.LOG";
  bool hold = false;
  bool stop = false;
  auto take = [&](char command) {
    if (command == kHoldAfterLogon) hold = true;
    if (command == kStop) stop = true;
  };
  // Waits `ms` milliseconds, taking the commands that arrive meanwhile.
  auto pause = [&](int ms) {
    struct pollfd wait = {commands, POLLIN, 0};
    if (::poll(&wait, 1, ms) <= 0) return;
    char command;
    if (::read(commands, &command, 1) == 1) take(command);
  };
  auto write = [&](const std::string& bytes) {
    if (!appendPiece(log, bytes)) ::_exit(3);
    if (!appendPiece(records + "/analysed", bytes)) ::_exit(4);
  };
  for (int n = 0; !stop; ++n) {
    const std::string name = "LIVE CALLER " + std::to_string(n);
    std::string text = call(name, n % 24);
    if (separatorAfter) text = text.substr(kSeparator.size() + 2) + kSeparator + "\r\n";
    if (random() % 4 == 0) {
      write(text);
    } else {
      for (const std::string& line : splitDosLines(text)) {
        std::string bytes = line + "\r\n";
        if (random() % 3 == 0) {
          // In two pieces, as a DOS program that flushes half a line.
          const std::size_t cut = 1 + random() % (bytes.size() - 1);
          write(bytes.substr(0, cut));
          pause(static_cast<int>(random() % 6));
          write(bytes.substr(cut));
        } else {
          write(bytes);
        }
        if (hold && line.find(" logged on at ") != std::string::npos) {
          if (::write(replies, &kHolding, 1) != 1) ::_exit(6);
          char command = 0;
          while (command != kRelease && ::read(commands, &command, 1) == 1) take(command);
          hold = false;
        }
        pause(static_cast<int>(random() % 4));
      }
    }
    if (random() % 3 == 0) {
      const std::string foreign = "FOREIGN LINE " + std::to_string(n) + "\r\n";
      if (!appendPiece(main, foreign)) ::_exit(5);
      if (!appendPiece(records + "/foreign", foreign)) ::_exit(4);
    }
    pause(static_cast<int>(random() % 8));
  }
  ::_exit(0);
}

// Starts the writer (writeLikeTriBBS()) on the board `board`.
void startWriter(LiveWriter& writer, unsigned seed, bool separatorAfter, const TempDir& board,
                 const TempDir& records) {
  int commands[2];
  int replies[2];
  if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(replies, O_CLOEXEC) != 0) return;
  records.write("analysed", "");
  records.write("foreign", "");
  const pid_t pid = ::fork();
  if (pid == 0) {
    writeLikeTriBBS(seed, separatorAfter, board.path(), records.path(), commands[0], replies[1]);
  }
  ::close(commands[0]);
  ::close(replies[1]);
  writer.pid = pid;
  writer.commands = commands[1];
  writer.replies = replies[0];
}

bool tellWriter(const LiveWriter& writer, char command) {
  return ::write(writer.commands, &command, 1) == 1;
}

// Tells the writer to end after its call under way and waits for it; its
// exit status.
int stopWriter(LiveWriter& writer) {
  tellWriter(writer, kStop);
  tellWriter(writer, kRelease);
  int status = 0;
  ::waitpid(writer.pid, &status, 0);
  writer.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The DOS lines of `text` that are not in `foreign`, joined again, and how
// often each foreign line was met.
std::string withoutForeignLines(const std::string& text, std::map<std::string, int>& foreign) {
  std::string rest;
  for (const std::string& line : splitDosLines(text)) {
    auto found = foreign.find(line);
    if (found != foreign.end()) {
      ++found->second;
    } else {
      rest += line + "\r\n";
    }
  }
  return rest;
}

TEST(LiveBoard, AWriterAtRandomMomentsLosesAndDoublesNothingOverKilledNights) {
  // A writer that ended early shows in its exit status, not as SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  const char* given = std::getenv("QUORVALE_LIVE_SEED");
  const unsigned seed = given != nullptr ? static_cast<unsigned>(std::stoul(given))
                                         : static_cast<unsigned>(std::random_device()());
  SCOPED_TRACE("seed " + std::to_string(seed) + " (QUORVALE_LIVE_SEED=" + std::to_string(seed) +
               " makes the same choices again)");
  constexpr int kNights = 10;
  for (const bool separatorAfter : {false, true}) {
    SCOPED_TRACE(separatorAfter ? "the separator after each call"
                                : "the separator before each call");
    std::mt19937 random(seed + (separatorAfter ? 1 : 0));
    TempDir dir;
    TempDir records;
    const std::string head =
        "TriBBS caller log\r\n" + (separatorAfter ? kSeparator + "\r\n" : std::string());
    prepareLiveBoard(dir, head);
    LiveWriter writer;
    startWriter(writer, static_cast<unsigned>(random()), separatorAfter, dir, records);
    ASSERT_GT(writer.pid, 0);
    long operations = 300;  // of the last night that ran to its end
    long milliseconds = 100;
    std::string nights;
    for (int night = 0; night < kNights; ++night) {
      const std::string jobs = random() % 2 == 0 ? "--jobs=1" : "--jobs=8 --chunk-bytes=61";
      const bool rotate = random() % 2 == 0;
      std::vector<std::string> args = {"/A", "-q"};
      if (rotate) args.push_back("--rotate");
      for (std::size_t from = 0, space; from < jobs.size(); from = space + 1) {
        space = std::min(jobs.find(' ', from), jobs.size());
        args.push_back(jobs.substr(from, space - from));
      }
      const unsigned kind = random() % 4;
      std::string fault = "QUORVALE_FAULT=nosync;count";
      long killAt = 0;
      if (kind == 1) {
        killAt = random() % 2 == 0 ? 1 + static_cast<long>(random() % operations)
                                   : std::max(1L, operations - static_cast<long>(random() % 40));
        fault += ";" + std::to_string(killAt) + ":kill";
      }
      const long killAfter = kind == 2 ? static_cast<long>(random() % milliseconds) : -1;
      nights += "night " + std::to_string(night) + ": " + jobs + (rotate ? " --rotate" : "") +
                (kind == 1   ? ", killed at operation " + std::to_string(killAt)
                 : kind == 2 ? ", killed after " + std::to_string(killAfter) + " ms"
                 : kind == 3 ? ", a call's logon before it and its logoff after"
                             : "") +
                "\n";
      SCOPED_TRACE(nights);
      if (kind == 3) {
        ASSERT_TRUE(tellWriter(writer, kHoldAfterLogon));
        char answer = 0;
        ASSERT_EQ(::read(writer.replies, &answer, 1), 1);
        ASSERT_EQ(answer, kHolding);
      }
      const auto start = std::chrono::steady_clock::now();
      RunningProgram running = startProgram(dir.path(), args, {fault});
      if (killAfter >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfter));
        ::kill(running.pid, SIGKILL);
      }
      ProgramResult result = finishProgram(running);
      if (kind == 3) {
        ASSERT_TRUE(tellWriter(writer, kRelease));
      }
      if (result.exitCode == 128 + SIGKILL) {
        result = runProgram(dir.path(), args, {"QUORVALE_FAULT=nosync"});
        nights += "  run again\n";
      } else if (kind == 0 || kind == 3) {
        operations = std::max(10L, operationsOf(result));
        milliseconds =
            std::max(10L, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - start)
                                                .count()));
      }
      ASSERT_EQ(result.exitCode, 0) << result.err;
    }
    SCOPED_TRACE(nights);
    ASSERT_EQ(stopWriter(writer), 0);
    // The last night, once the writer has ended its last call: every call
    // is counted and handed over.
    ProgramResult last = runProgram(dir.path(), {"/A", "-q", "--rotate"});
    ASSERT_EQ(last.exitCode, 0) << last.err;
    const std::string written = records.read("analysed");
    std::map<std::string, int> foreign;
    for (const std::string& line : splitDosLines(records.read("foreign"))) foreign[line] = 0;
    const std::string main = dir.read("TRIBBS/CALLERS.LOG");
    ASSERT_EQ(main.substr(0, kMainLog.size()), kMainLog);
    EXPECT_EQ(withoutForeignLines(main.substr(kMainLog.size()), foreign), head + written);
    for (const auto& [line, times] : foreign) EXPECT_EQ(times, 1) << line;
    EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), "");

    // The totals: one night that counts the whole log at once.
    long calls = 0;
    for (std::size_t at = 0; (at = written.find(" logged on at ", at)) != std::string::npos; ++at)
      ++calls;
    ASSERT_GT(calls, 0);
    const std::string stats = dir.read("Quorvale.Dat");
    EXPECT_EQ(stats.substr(0, stats.find("\r\n")), std::to_string(calls));
    const std::string users = dir.read("DAT1.pas");
    for (long n = 0; n < calls; ++n) {
      const std::string name = " LIVE CALLER " + std::to_string(n) + " ";
      EXPECT_NE(users.find(name), std::string::npos) << name;
      EXPECT_EQ(users.find(name), users.rfind(name)) << name;
    }
    TempDir reference;
    prepareLiveBoard(reference, head + written);
    ASSERT_EQ(runProgram(reference.path(), {"/A", "-q", "--rotate"}).exitCode, 0);
    EXPECT_EQ(stats, reference.read("Quorvale.Dat"));
    EXPECT_EQ(users, reference.read("DAT1.pas"));
    if (HasFailure()) return;
  }
}

// The analysed log a symbolic link to a file elsewhere on the board: the
// nights read, pin and rotate the file it names and the link stays a link,
// also when a night is killed at any of its last operations and run again.
TEST(LiveBoard, ASymbolicLinkAsTheLogIsFollowed) {
  const WholeLog whole = countWholeLog();
  auto prepare = [](const TempDir& dir) {
    prepareLiveBoard(dir, "");
    std::filesystem::create_directory(dir.file("LOGS"));
    dir.write("LOGS/NODE1.LOG", kFirstNight + kBeforeRun + kDuringRun);
    std::filesystem::remove(dir.file("TRIBBS/MWORK/CALLERS.LOG"));
    std::filesystem::create_symlink("../../LOGS/NODE1.LOG", dir.file("TRIBBS/MWORK/CALLERS.LOG"));
  };
  TempDir probe;
  prepare(probe);
  const long operations = operationsOf(run(probe, "--jobs=1"));
  ASSERT_GT(operations, 14);
  for (long kill = operations - 14; kill <= operations + 1; ++kill) {
    const bool killed = kill <= operations;
    SCOPED_TRACE(killed ? "killed at operation " + std::to_string(kill) : "not killed");
    TempDir dir;
    prepare(dir);
    ProgramResult night = run(dir, "--jobs=1", killed ? std::to_string(kill) + ":kill" : "");
    if (killed) {
      ASSERT_EQ(night.exitCode, 128 + SIGKILL) << night.err;
      night = run(dir, "--jobs=1");
    }
    ASSERT_EQ(night.exitCode, 0) << night.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("TRIBBS/MWORK/CALLERS.LOG")));
    EXPECT_EQ(dir.read("LOGS/NODE1.LOG"), kBeforeRun + kDuringRun);
    EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + kFirstNight);
    finishTheNights(dir, "--jobs=1", true, whole);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("TRIBBS/MWORK/CALLERS.LOG")));
    EXPECT_EQ(dir.read("LOGS/NODE1.LOG"), "");
    if (HasFailure()) return;
  }
}

// The analysed log a symbolic link into a folder the sysop's account cannot
// write: --rotate, which puts the rest of the log in a new file there,
// stops the night before its commit point, naming the folder, with nothing
// changed; once the folder can be written, the night runs.
TEST(LiveBoard, ARotationIntoAFolderThatCannotBeWrittenChangesNothing) {
  TempDir dir;
  prepareLiveBoard(dir, "");
  std::filesystem::create_directory(dir.file("LOGS"));
  dir.write("LOGS/NODE1.LOG", kFirstNight);
  std::filesystem::remove(dir.file("TRIBBS/MWORK/CALLERS.LOG"));
  std::filesystem::create_symlink("../../LOGS/NODE1.LOG", dir.file("TRIBBS/MWORK/CALLERS.LOG"));
  ASSERT_EQ(::chmod(dir.file("LOGS").c_str(), 0555), 0);
  const FileSnapshot before = snapshotFiles(dir);
  ProgramResult night = runProgramUnprivileged(dir, {"/A", "-q", "--rotate"});
  EXPECT_NE(night.exitCode, 0);
  EXPECT_NE(night.err.find(dir.file("LOGS") + ": cannot be written"), std::string::npos)
      << night.err;
  EXPECT_NE(night.err.find("nothing was changed"), std::string::npos) << night.err;
  EXPECT_EQ(snapshotFiles(dir), before);
  ASSERT_EQ(::chmod(dir.file("LOGS").c_str(), 0755), 0);
  ProgramResult again = runProgramUnprivileged(dir, {"/A", "-q", "--rotate"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + kFirstNight);
  EXPECT_EQ(dir.read("LOGS/NODE1.LOG"), "");
}

// A log nobody empties is continued, not read again: a manual run during
// the day and the nightly one count and hand over each call once, and so
// does a night without /A (which counts the whole log, as always, but hands
// over only what was not handed over).
TEST(LiveBoard, ALogThatGrowsIsContinued) {
  struct Case {
    const char* what;
    std::vector<std::string> first;   // the day's run
    std::vector<std::string> second;  // the night's
    std::string logAfter;             // the analysed log afterwards
  };
  const std::string day = kFirstNight;
  const std::string evening = kLongCall + kNextCall;
  const Case cases[] = {
      {"/A by hand, then /A --rotate", {"/A"}, {"/A", "--rotate"}, ""},
      {"/A, then /A", {"/A"}, {"/A"}, day + evening},
      {"/A --rotate, then /A", {"/A", "--rotate"}, {"/A"}, evening},
  };
  TempDir reference;
  prepareLiveBoard(reference, day + evening);
  ASSERT_EQ(runProgram(reference.path(), {"/A"}).exitCode, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    prepareLiveBoard(dir, day);
    ASSERT_EQ(runProgram(dir.path(), c.first).exitCode, 0);
    dir.write("TRIBBS/MWORK/CALLERS.LOG", dir.read("TRIBBS/MWORK/CALLERS.LOG") + evening);
    ProgramResult night = runProgram(dir.path(), c.second);
    ASSERT_EQ(night.exitCode, 0) << night.err;
    EXPECT_EQ(night.out.find("already counted"), std::string::npos);
    EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + day + evening);
    EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), c.logAfter);
    EXPECT_EQ(dir.read("Quorvale.Dat"), reference.read("Quorvale.Dat"));
    EXPECT_EQ(dir.read("DAT1.pas"), reference.read("DAT1.pas"));
    // Nothing new: the next /A run says so and changes nothing.
    ProgramResult again = runProgram(dir.path(), {"/A"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out.find("already counted") != std::string::npos, !c.logAfter.empty());
    EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + day + evening);
    // Without /A the whole log is counted afresh, and nothing handed over again.
    ProgramResult afresh = runProgram(dir.path(), {});
    ASSERT_EQ(afresh.exitCode, 0) << afresh.err;
    EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + day + evening);
  }
}

// After --rotate the log begins inside the night's calls: a call written
// there without a separator before it is a call, not a preamble.
TEST(LiveBoard, TheHeadOfARotatedLogIsReadAsCalls) {
  // TriBBS writing the separator after each call instead of before it.
  const std::string first = "TriBBS caller log\r\n" + kSeparator + "\r\n";
  std::string call1 = call("JOHN DOE", 8).substr(kSeparator.size() + 2) + kSeparator + "\r\n";
  std::string call2 = call("JANE ROE", 9).substr(kSeparator.size() + 2) + kSeparator + "\r\n";
  TempDir reference;
  prepareLiveBoard(reference, first + call1 + call2);
  ASSERT_EQ(runProgram(reference.path(), {"/A"}).exitCode, 0);

  TempDir dir;
  prepareLiveBoard(dir, first + call1);
  ASSERT_EQ(runProgram(dir.path(), {"/A", "--rotate"}).exitCode, 0);
  EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), "");
  dir.write("TRIBBS/MWORK/CALLERS.LOG", call2);
  ASSERT_EQ(runProgram(dir.path(), {"/A", "--rotate"}).exitCode, 0);
  EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + first + call1 + call2);
  EXPECT_EQ(dir.read("Quorvale.Dat"), reference.read("Quorvale.Dat"));
  EXPECT_EQ(dir.read("DAT1.pas"), reference.read("DAT1.pas"));
}

// Without --rotate a Ctrl-Z ends one night's region: the next night under
// /A goes on after it, and every call is counted and handed over once.
TEST(LiveBoard, ACtrlZInALogThatIsContinuedEndsOneNight) {
  TempDir reference;
  prepareLiveBoard(reference, kFirstNight + kNextCall);
  ASSERT_EQ(runProgram(reference.path(), {"/A"}).exitCode, 0);

  TempDir dir;
  prepareLiveBoard(dir, kFirstNight + "\x1a" + kNextCall);
  ProgramResult night = runProgram(dir.path(), {"/A", "-q"});
  ASSERT_EQ(night.exitCode, 0) << night.err;
  EXPECT_NE(night.err.find("a Ctrl-Z at byte " + std::to_string(kFirstNight.size())),
            std::string::npos);
  EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + kFirstNight);
  ProgramResult next = runProgram(dir.path(), {"/A", "-q"});
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(next.err, "");
  EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + kFirstNight + kNextCall);
  EXPECT_EQ(dir.read("Quorvale.Dat"), reference.read("Quorvale.Dat"));
  EXPECT_EQ(dir.read("DAT1.pas"), reference.read("DAT1.pas"));
}

// A run record of an earlier version (without the hand-over's lines) says
// the log was handed over as far as it was counted.
TEST(LiveBoard, ARunRecordOfAnEarlierVersionIsRead) {
  TempDir dir;
  prepareLiveBoard(dir, kFirstNight);
  ASSERT_EQ(runProgram(dir.path(), {"/A"}).exitCode, 0);
  std::string record = dir.read("Quorvale.Run");
  std::size_t handed = record.find("\r\nhanded=");
  ASSERT_NE(handed, std::string::npos) << record;
  dir.write("Quorvale.Run", record.substr(0, handed + 2));
  ProgramResult same = runProgram(dir.path(), {"/A"});
  ASSERT_EQ(same.exitCode, 0) << same.err;
  EXPECT_NE(same.out.find("already counted"), std::string::npos);
  dir.write("TRIBBS/MWORK/CALLERS.LOG", kFirstNight + kNextCall);
  ProgramResult grown = runProgram(dir.path(), {"/A"});
  ASSERT_EQ(grown.exitCode, 0) << grown.err;
  EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + kFirstNight + kNextCall);
}

}  // namespace
}  // namespace quorvale::testing
