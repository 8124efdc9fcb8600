// Whole-program tests of the backup of a reset: a run without "/A" over
// files that hold totals keeps the store, "DAT1.pas" to "DAT5.pas" and
// "NewUsers.dat" as they stood, each as NAME.before-reset beside them, one
// generation replaced by the next such reset, and says so in one line.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

const char* const kKept[] = {"Quorvale.Dat", "DAT1.pas", "DAT2.pas",    "DAT3.pas",
                             "DAT4.pas",     "DAT5.pas", "NewUsers.dat"};
const std::string kSuffix = ".before-reset";
const std::string kSaid =
    "\nThe totals before this reset are kept beside QUORVALE.CFG as *.before-reset "
    "(quorvale(1) says how to put them back).\n";

// The board's files without their DOS attribute, as a backup holds them.
std::string bytesOf(const FileSnapshot& files, const std::string& name) {
  auto file = files.find(name);
  if (file == files.end()) return "(missing)";
  return file->second.substr(0, file->second.find("\n[attribute "));
}

struct Case {
  const char* what;
  std::function<void(const TempDir&)> prepare;  // the board before the run
  std::vector<std::string> args;
  bool kept;         // the run keeps a new backup of the files as prepare() left them
  int exitCode = 0;  // 1: the run stops before anything changes
};

TEST(ResetBackup, KeepsTheTotalsAResetEmpties) {
  auto afterANight = [](const TempDir& dir) {
    writeBoard(dir, logOfNewCallers(4));
    ASSERT_EQ(runProgram(dir.path(), {}).exitCode, 0);
    writeBoard(dir, logOfCallers(2));
  };
  auto afterAReset = [&](const TempDir& dir) {
    afterANight(dir);
    ASSERT_EQ(runProgram(dir.path(), {}).exitCode, 0);
    writeBoard(dir, logOfNewCallers(1));
  };
  const Case cases[] = {
      {"a reset over a night's totals", afterANight, {}, true},
      {"a reset over totals, quietly", afterANight, {"-q"}, true},
      {"a reset with some phases left out", afterANight, {"/E2", "/E5"}, true},
      {"a reset of a new board",
       [](const TempDir& dir) { writeBoard(dir, logOfCallers(2)); },
       {},
       false},
      {"a reset over the empty files a reset left",
       [](const TempDir& dir) {
         writeBoard(dir, "");
         ASSERT_EQ(runProgram(dir.path(), {}).exitCode, 0);
       },
       {},
       false},
      {"the next reset replaces the backup", afterAReset, {}, true},
      {"a file missing at the next reset has no backup",
       [&](const TempDir& dir) {
         afterAReset(dir);
         std::filesystem::remove(dir.file("DAT3.pas"));
       },
       {},
       true},
      {"/A keeps the backup as it is", afterAReset, {"/A"}, false},
      {"a reset that fails keeps the backup as it is",
       [&](const TempDir& dir) {
         afterAReset(dir);
         std::filesystem::remove(dir.file("TRIBBS/NWORK/BULLETIN.MNU"));
       },
       {},
       false,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.prepare(dir);
    const FileSnapshot before = snapshotFiles(dir);
    ProgramResult result = runProgram(dir.path(), c.args);
    const FileSnapshot after = snapshotFiles(dir);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    if (c.exitCode != 0) {
      EXPECT_TRUE(after == before);
      continue;
    }
    EXPECT_EQ(result.err, "");
    const bool quiet = c.args == std::vector<std::string>{"-q"};
    EXPECT_EQ(result.out.find(kSaid) != std::string::npos, c.kept && !quiet) << result.out;
    for (const char* name : kKept) {
      const std::string kept = name + kSuffix;
      SCOPED_TRACE(kept);
      // A new backup holds the file as it stood, one that is not new stays.
      EXPECT_EQ(bytesOf(after, kept), c.kept ? bytesOf(before, name) : bytesOf(before, kept));
    }
  }
}

}  // namespace
}  // namespace quorvale::testing
