// Whole-program tests of a run as a whole: it takes effect completely or
// not at all, one run at a time, and a night is counted once.
//
// A board is run for three nights (no "/A"; "/A"; "/A --rotate"), each with
// its own caller log. The run is stopped at every operation of the file
// layer in turn (QUORVALE_FAULT), killed or failing; the same command is run
// again and the remaining nights follow; then every file of the board must
// be byte for byte what the uninterrupted nights leave.

#include <gtest/gtest.h>
#include <sys/stat.h>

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
};
constexpr int kNightCount = 3;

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

// The files of the board; the date of the run in "Quorvale.Run" is left out.
FileSnapshot boardState(const TempDir& dir) {
  FileSnapshot files = snapshotFiles(dir);
  auto record = files.find("Quorvale.Run");
  if (record != files.end()) {
    std::string& text = record->second;
    std::size_t date = text.find("\r\ndate=");
    if (date != std::string::npos) {
      std::size_t end = text.find("\r\n", date + 2);
      text.replace(date + 7, end - date - 7, "(date)");
    }
  }
  return files;
}

// The board without the temporary and staged files of a killed run.
FileSnapshot withoutLeftovers(FileSnapshot files) {
  std::erase_if(files, [](const auto& file) {
    return file.first.ends_with(".qvtmp") || file.first.ends_with(".qvnew");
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
// runs it again and then the remaining nights, and compares the board with
// the uninterrupted nights.
void stopAtEveryOperation(int night, const std::string& action) {
  TempDir reference;
  prepareBoard(reference);
  runNights(reference, 0, night);
  startNight(reference, night);
  ProgramResult counted = runNight(reference, night);
  ASSERT_EQ(counted.exitCode, 0) << counted.err;
  const FileSnapshot afterNight = boardState(reference);
  runNights(reference, night + 1, kNightCount);
  const FileSnapshot expected = boardState(reference);
  const long operations = operationsOf(counted);
  ASSERT_GT(operations, 20);

  int completedCommits = 0;
  int startedAfresh = 0;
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
    runNights(dir, night + 1, kNightCount);
    FileSnapshot finished = boardState(dir);
    EXPECT_TRUE(finished == expected) << "differs:" << differences(finished, expected);
    if (::testing::Test::HasFailure()) return;  // one broken step tells enough
  }
  // Both sides of the commit point were reached.
  EXPECT_GT(completedCommits, 0);
  EXPECT_GT(startedAfresh, 0);
}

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

}  // namespace
}  // namespace quorvale::testing
