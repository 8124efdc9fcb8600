// The caller-log analysis as part of a whole run of the program.

#include <gtest/gtest.h>

#include "callerlog_fixture.h"

namespace quorvale::testing {
namespace {

// Puts one 20-minute call through the real executable, then checks what remains in the board
// directory and on the console, so the analysis, its cleanup and its screen output are covered
// together.
TEST(CallerLogRun, TheRunAnalysesTheLogAndRemovesItsExtracts) {
  TempDir dir;
  writeBoard(dir, logOf({{logonLine("JOHN DOE", "13:45"), "NEW USER added: JOHN DOE",
                          "Downloaded file: FILE.ZIP.", logoffLine("JOHN DOE", "14:05")}}));
  ProgramResult result = runProgram(dir.path(), {});
  // An assertion rather than an expectation: after a failed run the file checks below would only
  // bury the error text.
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // 13:45 to 14:05 gives the one call of 20 minutes; the two middle lines add one count each on
  // top of that baseline.
  GeneralStats expected = plainCalls(1, 20);
  counter(expected, kNewUsersAdded) = 1;
  counter(expected, kDownloadsCompleted) = 1;
  EXPECT_EQ(dir.read("Quorvale.Dat"), formatStats(expected));
  EXPECT_EQ(dir.read("NewUsers.dat"), rightAligned("JOHN DOE", 31) + "\r\n");
  EXPECT_EQ(dir.read("TRIBBS/LastCall.pas"),
            dosLines({logonLine("JOHN DOE", "13:45"), "NEW USER added: JOHN DOE",
                      "Downloaded file: FILE.ZIP.", logoffLine("JOHN DOE", "14:05"), kSeparator}));
  for (const char* name : {"Tem1.pas", "Tem2.pas", "Tem3.pas", "Tem4.pas", "Tem5.pas"}) {
    EXPECT_FALSE(dir.exists(name)) << name;
  }
  for (const char* name :
       {"Quorvale.D1", "Quorvale.D2", "Quorvale.D3", "Quorvale.D4", "Quorvale.D5"}) {
    EXPECT_EQ(dir.read(name), "") << name;
  }
  // On a console that is not a terminal nothing clears the screen, so the
  // legend of the run driver and the one before the first user both show.
  const std::string legend =
      "          Normal User       New User        Hidden User     Invalid Logon\n\n";
  EXPECT_NE(result.out.find(legend + legend + rightAligned("JOHN DOE", 31) + "       1\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("Users Processed:       1               New Users......:       1\n\n"),
            std::string::npos);
}

TEST(CallerLogRun, AMissingTribbsDirectoryStopsTheRunBeforeTheAnalysis) {
  TempDir dir;
  std::vector<std::string> config = {"Test Board", "Sys Op", "BULLETIN.ANS", "BULLETIN.BBS",
                                     "NOWHERE"};
  // Pads the configuration with empty lines to 20, so that the run stops over the directory named
  // on the fifth line, which the test never creates, and not over a short file.
  config.resize(20);
  dir.write("QUORVALE.CFG", dosLines(config));
  ProgramResult result = runProgram(dir.path(), {});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("NOWHERE"), std::string::npos) << result.err;
  // Neither an extract nor an exclusion file may exist, which shows that the stop came before the
  // analysis wrote anything.
  EXPECT_FALSE(dir.exists("Tem1.pas"));
  EXPECT_FALSE(dir.exists("Quorvale.D1"));
}

}  // namespace
}  // namespace quorvale::testing
