// Whole-program tests of the board check: mistakes in the configuration or
// in the board's folders are found before a run changes anything, and
// --check shows where every configured path leads, touching nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

// Configuration of a board with list bulletins in LISTS on lines 6 and 16.
std::vector<std::string> boardConfig() {
  std::vector<std::string> config = {"Test Board", "Sys Op", "BULLETIN.ANS", "BULLETIN.BBS",
                                     "TRIBBS"};
  config.resize(20);
  config[5] = "LISTS\\UP";
  config[15] = "LISTS\\DL";
  return config;
}

// A board after its first night, with the second night's log waiting.
void writeBoardAfterANight(const TempDir& dir) {
  writeBoard(dir, logOfNewCallers(4));
  dir.write("QUORVALE.CFG", dosLines(boardConfig()));
  dir.makeDirectory("LISTS");
  ProgramResult first = runProgram(dir.path(), {});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_TRUE(dir.exists("LISTS/UP.ANS"));
  writeBoard(dir, logOfNewCallers(2));
  dir.write("QUORVALE.CFG", dosLines(boardConfig()));
}

// A mistake that used to be found only after the analysis had saved the
// store (or the reset had emptied the totals) stops the run at once.
TEST(BoardCheck, LateMistakesStopTheRunBeforeAnythingChanges) {
  struct Mistake {
    const char* what;
    int line;              // the configuration line changed; 0: none
    const char* text;      // its new text
    const char* removed;   // a file or folder of the board taken away, or nullptr
    const char* readOnly;  // a file or folder made read-only (the run is then unprivileged)
    int exitCode;
    std::string message;  // standard error after "quorvale: "
  };
  const Mistake mistakes[] = {
      {"typo in the directory of line 3", 3, "BULETIN\\BULLETIN.ANS", nullptr, nullptr, 2,
       "BULETIN: directory not found (configuration line 3 names \"BULETIN\\BULLETIN.ANS\", the "
       "ANSI file of the main bulletin)"},
      {"typo in the directory of line 4", 4, "BULETIN\\BULLETIN.BBS", nullptr, nullptr, 2,
       "BULETIN: directory not found (configuration line 4 names \"BULETIN\\BULLETIN.BBS\", the "
       "ASCII file of the main bulletin)"},
      {"line 4 empty", 4, "", nullptr, nullptr, 2,
       "QUORVALE.CFG: line 4 must name a file of the main bulletin, but it is empty"},
      {"line 3 in a read-only directory", 3, "RO\\BULLETIN.ANS", nullptr, "RO", 2,
       "RO: directory not writable (configuration line 3 names \"RO\\BULLETIN.ANS\", the ANSI "
       "file of the main bulletin)"},
      {"typo in line 5", 5, "TRIBS", nullptr, nullptr, 2,
       "TRIBS/Mwork: directory not found (the caller log is read from the Mwork folder of the "
       "TriBBS directory named by configuration line 5, \"TRIBS\")"},
      {"typo in the directory of line 6", 6, "LIST\\UP", nullptr, nullptr, 2,
       "LIST: directory not found (configuration line 6 names \"LIST\\UP.ANS\", the list bulletin "
       "of \"-= Top Uploader(s) =-\")"},
      {"typo in the directory of line 16", 16, "LIST\\DL", nullptr, nullptr, 2,
       "LIST: directory not found (configuration line 16 names \"LIST\\DL.ANS\", the list "
       "bulletin of \"-= Top Downloads! =-\")"},
      {"unmapped drive on line 6", 6, "E:\\LISTS\\UP", nullptr, nullptr, 2,
       "path \"E:\\LISTS\\UP.ANS\" names drive E: which is not mapped; give it a host directory "
       "with --drive E:=/path/to/dir (configuration line 6)"},
      {"missing bulletin menu", 0, nullptr, "TRIBBS/NWORK/BULLETIN.MNU", nullptr, 1,
       "TRIBBS/NWORK/bulletin.mnu: bulletin menu not found (configuration line 5 names the "
       "TriBBS directory \"TRIBBS\")"},
      {"missing Mwork folder", 0, nullptr, "TRIBBS/MWORK", nullptr, 2,
       "TRIBBS/Mwork: directory not found (the caller log is read from the Mwork folder of the "
       "TriBBS directory named by configuration line 5, \"TRIBBS\")"},
      {"a read-only main caller log", 0, nullptr, nullptr, "TRIBBS/Callers.log", 2,
       "TRIBBS/Callers.log: not writable (configuration line 5 names \"TRIBBS\\Callers.log\", the "
       "main caller log)"},
  };
  for (const Mistake& m : mistakes) {
    for (bool appendData : {false, true}) {
      SCOPED_TRACE(std::string(m.what) + (appendData ? ", /A" : ""));
      TempDir dir;
      writeBoardAfterANight(dir);
      if (m.line != 0) {
        std::vector<std::string> config = boardConfig();
        config[static_cast<std::size_t>(m.line - 1)] = m.text;
        dir.write("QUORVALE.CFG", dosLines(config));
      }
      if (m.removed != nullptr) std::filesystem::remove_all(dir.file(m.removed));
      dir.makeDirectory("RO");
      if (m.readOnly != nullptr) {
        chmod(dir.file(m.readOnly).c_str(),
              std::filesystem::is_directory(dir.file(m.readOnly)) ? 0555 : 0444);
      }
      FileSnapshot before = snapshotFiles(dir);
      std::vector<std::string> args;
      if (appendData) args.push_back("/A");
      ProgramResult result =
          m.readOnly != nullptr ? runProgramUnprivileged(dir, args) : runProgram(dir.path(), args);
      EXPECT_EQ(result.exitCode, m.exitCode);
      EXPECT_EQ(result.err, "quorvale: " + m.message + "\n");
      EXPECT_EQ(snapshotFiles(dir), before);
    }
  }
}

// A board set up for a DOSBox tree: drive C: holds TriBBS and the display
// folder, whose names differ in case from the configuration's; drive D:
// holds the list bulletins.
struct DosBoxBoard {
  TempDir dir;
  std::string board = dir.file("board");
  std::vector<std::string> driveArgs = {"--drive", "C:=" + dir.file("c"), "--drive",
                                        "d:=" + dir.file("d")};

  DosBoxBoard() {
    std::vector<std::string> config = {"B", "S", "C:\\DISPLAY\\BULL1.ANS", "C:\\display\\bull1.bbs",
                                       "C:\\TRIBBS"};
    config.resize(20);
    config[5] = "D:\\LISTS\\UP";
    dir.write("board/QUORVALE.CFG", dosLines(config));
    dir.makeDirectory("c/Display");
    dir.write("c/tribbs/MWORK/callers.log", "");
    dir.write("c/tribbs/NWORK/BULLETIN.MNU", dosLines({"Bulletin menu"}));
    dir.makeDirectory("d/lists");
  }

  std::vector<std::string> args(std::vector<std::string> more) const {
    std::vector<std::string> all = driveArgs;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
};

// The report's lines for QUORVALE.CFG and configuration lines 3 to 5 of the
// DOSBox board, but the menu's; "<dir>" stands for the test's directory.
const std::string kReportHead =
    "QUORVALE.CFG -> <dir>/board/QUORVALE.CFG (exists)\n"
    "line 3: C:\\DISPLAY\\BULL1.ANS -> <dir>/c/Display/BULL1.ANS (will be created)\n"
    "line 4: C:\\display\\bull1.bbs -> <dir>/c/Display/bull1.bbs (will be created)\n"
    "line 5: C:\\TRIBBS -> <dir>/c/tribbs (exists)\n"
    "line 5: C:\\TRIBBS\\Mwork\\Callers.log -> <dir>/c/tribbs/MWORK/callers.log (exists)\n"
    "line 5: C:\\TRIBBS\\LastCall.pas -> <dir>/c/tribbs/LastCall.pas (will be created)\n"
    "line 5: C:\\TRIBBS\\Callers.log -> <dir>/c/tribbs/Callers.log (will be created)\n";

// The text with every "<dir>" replaced by `dir`.
std::string inDirectory(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("<dir>")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

TEST(CheckOption, ShowsWhereEachConfiguredPathLeadsAndTouchesNothing) {
  DosBoxBoard b;
  FileSnapshot before = snapshotFiles(b.dir);
  ProgramResult result = runProgram(b.board, b.args({"--check"}));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            inDirectory(kReportHead + "line 5: C:\\TRIBBS\\nwork\\bulletin.mnu -> "
                                      "<dir>/c/tribbs/NWORK/BULLETIN.MNU (exists)\n"
                                      "line 6: D:\\LISTS\\UP.ANS -> <dir>/d/lists/UP.ANS (will be "
                                      "created)\n"
                                      "line 6: D:\\LISTS\\UP.BBS -> <dir>/d/lists/UP.BBS (will be "
                                      "created)\n"
                                      "A run would start.\n",
                        b.dir.path()));
  EXPECT_EQ(snapshotFiles(b.dir), before);

  // The run it promised starts; a check after it, with "/A", reads the data
  // files and changes neither their bytes nor their attributes.
  ASSERT_EQ(runProgram(b.board, b.args({})).exitCode, 0);
  before = snapshotFiles(b.dir);
  char hidden[16] = {};
  bool attributes =
      getxattr((b.board + "/DAT1.pas").c_str(), "user.DOSATTRIB", hidden, sizeof hidden - 1) > 0;
  result = runProgram(b.board, b.args({"--check", "/A"}));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("/c/Display/BULL1.ANS (exists)\n"), std::string::npos) << result.out;
  EXPECT_EQ(snapshotFiles(b.dir), before);
  if (attributes) {
    char after[16] = {};
    getxattr((b.board + "/DAT1.pas").c_str(), "user.DOSATTRIB", after, sizeof after - 1);
    EXPECT_STREQ(after, hidden);
  }
}

TEST(CheckOption, NamesEveryProblemAndExitsTwo) {
  DosBoxBoard b;
  std::filesystem::remove(b.dir.file("c/tribbs/NWORK/BULLETIN.MNU"));
  FileSnapshot before = snapshotFiles(b.dir);
  // Drive D: left unmapped.
  ProgramResult result = runProgram(b.board, {"--drive", "C:=" + b.dir.file("c"), "--check"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(
      result.out,
      inDirectory(kReportHead + "line 5: C:\\TRIBBS\\nwork\\bulletin.mnu -> "
                                "<dir>/c/tribbs/NWORK/bulletin.mnu (missing)\n"
                                "line 6: D:\\LISTS\\UP.ANS (not resolved)\n"
                                "line 6: D:\\LISTS\\UP.BBS (not resolved)\n"
                                "A run would not start: 2 problems, shown on standard error.\n",
                  b.dir.path()));
  EXPECT_EQ(result.err,
            inDirectory("quorvale: <dir>/c/tribbs/NWORK/bulletin.mnu: bulletin menu not found "
                        "(configuration line 5 names the TriBBS directory \"C:\\TRIBBS\")\n"
                        "quorvale: path \"D:\\LISTS\\UP.ANS\" names drive D: which is not mapped; "
                        "give it a host directory with --drive D:=/path/to/dir (configuration "
                        "line 6)\n",
                        b.dir.path()));
  EXPECT_EQ(snapshotFiles(b.dir), before);

  // With "/E5" the menu is not needed; with -q only standard error speaks.
  result = runProgram(b.board, {"--drive", "C:=" + b.dir.file("c"), "--check", "-q", "/E5"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.find("bulletin menu"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("drive D:"), std::string::npos) << result.err;
}

// A missing analysed log: --check says what a run would do with it, and
// warns as the run would; without the folder it would be made in, the run
// would not start.
TEST(CheckOption, AMissingAnalysedLogIsAWarning) {
  struct Case {
    const char* what;
    const char* removed;  // under c/tribbs
    int exitCode;
    std::string shown;  // the report's line of the analysed log
    std::string err;
  };
  const std::string logLine = "line 5: C:\\TRIBBS\\Mwork\\Callers.log -> <dir>/c/tribbs/";
  const Case cases[] = {
      {"the log missing", "MWORK/callers.log", 0,
       logLine + "MWORK/Callers.log (missing: a run creates it empty and counts no call)\n",
       "quorvale: warning: C:\\TRIBBS\\Mwork\\Callers.log: the analysed caller log is missing; "
       "it is created empty and this run counts no call (configuration line 5 names the TriBBS "
       "directory \"C:\\TRIBBS\")\n"},
      {"its folder missing", "MWORK", 2, logLine + "Mwork/Callers.log (missing)\n",
       "quorvale: <dir>/c/tribbs/Mwork: directory not found (the caller log is read from the "
       "Mwork folder of the TriBBS directory named by configuration line 5, \"C:\\TRIBBS\")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosBoxBoard b;
    std::filesystem::remove_all(b.dir.file(std::string("c/tribbs/") + c.removed));
    const FileSnapshot before = snapshotFiles(b.dir);
    ProgramResult result = runProgram(b.board, b.args({"--check", "/A"}));
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_NE(result.out.find(inDirectory(c.shown, b.dir.path())), std::string::npos) << result.out;
    EXPECT_EQ(result.err, inDirectory(c.err, b.dir.path()));
    EXPECT_EQ(snapshotFiles(b.dir), before);
    // Quietly, the warning still comes.
    EXPECT_EQ(runProgram(b.board, b.args({"--check", "-q", "/A"})).err, result.err);
  }
}

// A missing directory that several configured files lie in is one
// problem, named with the first line that needs it.
TEST(CheckOption, AMissingDirectoryIsNamedOnce) {
  TempDir dir;
  writeBoardAfterANight(dir);
  std::vector<std::string> config = boardConfig();
  config[5] = "LIST\\UP";
  config[6] = "LIST\\DOWN";
  config[15] = "LIST\\DL";
  dir.write("QUORVALE.CFG", dosLines(config));
  ProgramResult result = runProgram(dir.path(), {"--check"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            "quorvale: LIST: directory not found (configuration line 6 names \"LIST\\UP.ANS\", "
            "the list bulletin of \"-= Top Uploader(s) =-\")\n");
  EXPECT_TRUE(result.out.ends_with("A run would not start: 1 problem, shown on standard error.\n"))
      << result.out;
}

TEST(CheckOption, WithoutAConfigurationFile) {
  TempDir dir;
  ProgramResult result = runProgram(dir.path(), {"--check"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "QUORVALE.CFG -> " + dir.path() +
                            "/QUORVALE.CFG (missing)\n"
                            "A run would not start: 1 problem, shown on standard error.\n");
  EXPECT_EQ(result.err, "quorvale: QUORVALE.CFG not found in " + dir.path() + "\n");
  EXPECT_TRUE(snapshotFiles(dir).empty());
}

// With "/A" the check reads the data files as the run would: a damaged one
// is a problem; without "/A" the reset would empty it, so it is none.
TEST(CheckOption, ReadsTheDataFilesOnlyForARunThatKeepsThem) {
  TempDir dir;
  writeBoardAfterANight(dir);
  dir.write("DAT2.pas", dir.read("DAT2.pas") + "   CUT.ZIP");
  EXPECT_EQ(runProgram(dir.path(), {"--check", "-q"}).exitCode, 0);
  ProgramResult result = runProgram(dir.path(), {"--check", "-q", "/A"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            "quorvale: DAT2.pas: line 7: a number is missing after the 12-character name field\n");
  EXPECT_EQ(runProgram(dir.path(), {"--check", "-q", "/A", "/E2"}).exitCode, 0);
}

}  // namespace
}  // namespace quorvale::testing
