// Whole-program tests of damaged data files: a file that the program wrote
// itself and that was then cut short or holds text after a Ctrl-Z stops a
// run with "/A" before anything changes, naming the file and the line. A
// Ctrl-Z after the last line and an empty file are no damage.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

const char* const kOwnFiles[] = {"Quorvale.Dat", "DAT1.pas", "DAT2.pas",    "DAT3.pas",
                                 "DAT4.pas",     "DAT5.pas", "NewUsers.dat"};

// A board after its first night, with the second night's log waiting.
void writeBoardAfterANight(const TempDir& dir) {
  writeBoard(dir, logOfNewCallers(5));
  ProgramResult first = runProgram(dir.path(), {});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  writeBoard(dir, logOfNewCallers(3));
}

// The offset where line `n` (from 1) of DOS text begins.
std::size_t lineStart(const std::string& bytes, int n) {
  std::size_t at = 0;
  for (int i = 1; i < n; ++i) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) return bytes.size();
    at = end + 2;
  }
  return at;
}

// The bytes with a Ctrl-Z put in at offset `at`.
std::string withCtrlZ(const std::string& bytes, std::size_t at) {
  return bytes.substr(0, at) + "\x1a" + bytes.substr(at);
}

// The bytes up to the start of line `n`, then `keep` bytes of that line.
std::string cutInLine(const std::string& bytes, int n, std::size_t keep) {
  return bytes.substr(0, lineStart(bytes, n) + keep);
}

std::string ctrlZAtLine(const std::string& bytes, int n) {
  return withCtrlZ(bytes, lineStart(bytes, n));
}

const std::string kCtrlZ =
    ": a Ctrl-Z (end-of-file mark) stands before more text: the file is damaged";

const std::string kCutHeader = ": the file ends inside its 2 header lines: the file is damaged";

TEST(DamagedFiles, StopARunWithAppendBeforeAnythingChanges) {
  struct Case {
    const char* file;
    std::function<std::string(const std::string&)> damage;
    std::string message;  // after "quorvale: "
  };
  const Case cases[] = {
      {"Quorvale.Dat", [](const std::string& b) { return ctrlZAtLine(b, 3); },
       "Quorvale.Dat: line 3" + kCtrlZ},
      {"DAT1.pas", [](const std::string& b) { return ctrlZAtLine(b, 4); },
       "DAT1.pas: line 4" + kCtrlZ},
      {"DAT2.pas", [](const std::string& b) { return ctrlZAtLine(b, 3); },
       "DAT2.pas: line 3" + kCtrlZ},
      {"DAT3.pas", [](const std::string& b) { return ctrlZAtLine(b, 3); },
       "DAT3.pas: line 3" + kCtrlZ},
      {"DAT4.pas", [](const std::string& b) { return ctrlZAtLine(b, 3); },
       "DAT4.pas: line 3" + kCtrlZ},
      {"DAT5.pas", [](const std::string& b) { return ctrlZAtLine(b, 2); },
       "DAT5.pas: line 2" + kCtrlZ},
      {"NewUsers.dat", [](const std::string& b) { return ctrlZAtLine(b, 5); },
       "NewUsers.dat: line 5" + kCtrlZ},
      {"DAT1.pas", [](const std::string& b) { return withCtrlZ(b, lineStart(b, 3) + 40); },
       "DAT1.pas: line 3" + kCtrlZ},
      {"Quorvale.Dat", [](const std::string& b) { return cutInLine(b, 41, 0); },
       "Quorvale.Dat: line 41: the store ends after 40 of its 78 lines: the file is damaged"},
      {"Quorvale.Dat", [](const std::string& b) { return cutInLine(b, 30, 0); },
       "Quorvale.Dat: line 30: the store ends after 29 of its 78 lines: the file is damaged"},
      {"DAT1.pas", [](const std::string& b) { return cutInLine(b, 7, 31 + 4 * 7); },
       "DAT1.pas: line 7: the record ends after 4 of its 10 numbers: the file is damaged"},
      {"DAT2.pas", [](const std::string& b) { return cutInLine(b, 7, 12); },
       "DAT2.pas: line 7: a number is missing after the 12-character name field"},
      {"DAT3.pas", [](const std::string& b) { return cutInLine(b, 3, 41 + 12); },
       "DAT3.pas: line 3: a number is missing after the 41-character name field"},
      {"DAT5.pas", [](const std::string& b) { return cutInLine(b, 3, 41); },
       "DAT5.pas: line 3: a number is missing after the 41-character name field"},
      // Cut inside the two header lines: damaged too, not an empty table.
      {"DAT1.pas", [](const std::string& b) { return b.substr(0, 30); },
       "DAT1.pas: line 1" + kCutHeader},
      {"DAT1.pas", [](const std::string& b) { return cutInLine(b, 2, 10); },
       "DAT1.pas: line 2" + kCutHeader},
      {"DAT1.pas", [](const std::string& b) { return b.substr(0, lineStart(b, 3) - 2); },
       "DAT1.pas: line 2" + kCutHeader},
      {"DAT2.pas", [](const std::string& b) { return b.substr(0, 5); },
       "DAT2.pas: line 1" + kCutHeader},
      {"DAT2.pas", [](const std::string& b) { return b.substr(0, 30); },
       "DAT2.pas: line 2" + kCutHeader},
      {"DAT3.pas", [](const std::string& b) { return b.substr(0, 60); },
       "DAT3.pas: line 2" + kCutHeader},
      {"DAT4.pas", [](const std::string& b) { return b.substr(0, 20); },
       "DAT4.pas: line 1" + kCutHeader},
      {"DAT4.pas", [](const std::string& b) { return cutInLine(b, 2, 0) + "\x1a"; },
       "DAT4.pas: line 2" + kCutHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    writeBoardAfterANight(dir);
    std::string damaged = c.damage(dir.read(c.file));
    ASSERT_NE(damaged, dir.read(c.file));
    dir.write(c.file, damaged);
    FileSnapshot before = snapshotFiles(dir);
    ProgramResult result = runProgram(dir.path(), {"/A"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "quorvale: " + c.message + "\n");
    EXPECT_EQ(snapshotFiles(dir), before);
    // A run that starts from empty totals does not read it.
    EXPECT_EQ(runProgram(dir.path(), {}).exitCode, 0);
  }
}

// Each of the board's own files closed by a Ctrl-Z (as a DOS editor leaves
// it) reads as the file without it; an empty one as empty totals.
TEST(DamagedFiles, ACtrlZAfterTheLastLineAndAnEmptyFileAreNoDamage) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> edit;  // applied to every own file
    std::vector<std::string> args;  // the run of the twin board the result must equal
  };
  const Case cases[] = {
      {"Ctrl-Z after the last line", [](const std::string& b) { return b + "\x1a"; }, {"/A"}},
      {"Ctrl-Z and a line end", [](const std::string& b) { return b + "\x1a\r\n"; }, {"/A"}},
      // Empty files hold what the reset leaves.
      {"empty", [](const std::string&) { return std::string(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir edited;
    TempDir twin;
    writeBoardAfterANight(edited);
    writeBoardAfterANight(twin);
    for (const char* file : kOwnFiles) edited.write(file, c.edit(edited.read(file)));
    ProgramResult result = runProgram(edited.path(), {"/A"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_EQ(runProgram(twin.path(), c.args).exitCode, 0);
    // The record of what was counted and the history name the twin's own
    // switches.
    FileSnapshot editedFiles = boardState(edited);
    FileSnapshot twinFiles = boardState(twin);
    for (const char* named : {"Quorvale.Run", "Quorvale.sqlite"}) {
      editedFiles.erase(named);
      twinFiles.erase(named);
    }
    // The twin's reset keeps the totals it empties; the edited board had none.
    std::erase_if(twinFiles,
                  [](const auto& file) { return file.first.ends_with(".before-reset"); });
    EXPECT_EQ(editedFiles, twinFiles);
  }
}

}  // namespace
}  // namespace quorvale::testing
