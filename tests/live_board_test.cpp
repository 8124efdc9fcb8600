// Whole-program tests of a live board: TriBBS goes on writing the analysed
// caller log before, during and after the nights. Every byte it writes must
// end up once in the main caller log and be counted once, by the night that
// read it whole or by a later one; no line lost, doubled, merged or cut.
//
// The writer is the test hook's "append" step (QUORVALE_FAULT), which adds
// bytes to the log before a chosen file operation of the run: a call in
// pieces, a line in two halves, a call whose logon comes before a night and
// whose logoff after it. What the nights count is compared with one night
// that reads the whole log at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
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

ProgramResult run(const TempDir& dir, const std::string& jobs, const std::string& fault = "") {
  std::vector<std::string> args = {"/A", "--rotate", "-q"};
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

// A night whose log gains the middle of a call (ending inside a line) at
// each file operation in turn, then the night after, once the call has
// ended and another has been written: together they count and hand over
// what one night reading the whole log does.
TEST(LiveBoard, ACallWrittenDuringTheNightsIsCountedAndHandedOverOnce) {
  const std::string everything = kFirstNight + kBeforeRun + kDuringRun + kAfterRun + kNextCall;
  TempDir reference;
  prepareLiveBoard(reference, everything);
  ASSERT_EQ(run(reference, "--jobs=1").exitCode, 0);
  ASSERT_EQ(reference.read("TRIBBS/CALLERS.LOG"), kMainLog + everything);
  const std::string stats = reference.read("Quorvale.Dat");
  const std::string users = reference.read("DAT1.pas");
  ASSERT_NE(users.find("MAX MOE"), std::string::npos);

  for (const std::string jobs : {"--jobs=1", "--jobs=8 --chunk-bytes=61"}) {
    TempDir probe;
    prepareLiveBoard(probe, kFirstNight + kBeforeRun);
    const long operations = operationsOf(run(probe, jobs));
    ASSERT_GT(operations, 10);
    // Twenty operations spread over the night, the analysis' among them.
    const long step = std::max(1L, operations / 20);
    for (long at = 1; at <= operations; at += step) {
      SCOPED_TRACE(jobs + ", the call goes on at file operation " + std::to_string(at));
      TempDir dir;
      prepareLiveBoard(dir, kFirstNight + kBeforeRun);
      dir.write("during.txt", kDuringRun);
      ProgramResult night =
          run(dir, jobs, std::to_string(at) + ":append:TRIBBS/MWORK/CALLERS.LOG:during.txt");
      ASSERT_EQ(night.exitCode, 0) << night.err;
      // The call that had not ended stays in the log, whole, for the next night.
      EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + kFirstNight);
      EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), kBeforeRun + kDuringRun);
      EXPECT_EQ(dir.read("DAT1.pas").find("MAX MOE"), std::string::npos);

      dir.write("TRIBBS/MWORK/CALLERS.LOG",
                dir.read("TRIBBS/MWORK/CALLERS.LOG") + kAfterRun + kNextCall);
      ProgramResult next = run(dir, jobs);
      ASSERT_EQ(next.exitCode, 0) << next.err;
      EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), kMainLog + everything);
      EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), "");
      EXPECT_EQ(dir.read("Quorvale.Dat"), stats);
      EXPECT_EQ(dir.read("DAT1.pas"), users);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace quorvale::testing
