// Whole-program fault tests: missing or unwritable places, a full disk, data
// files edited into garbage and a caller log full of junk. In every failing
// case the run stops with one line naming the file, a non-zero exit code,
// and no data file is lost or half-written.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

const char* const kDataFiles[] = {"DAT1.pas", "DAT2.pas",     "DAT3.pas",    "DAT4.pas",
                                  "DAT5.pas", "Quorvale.Dat", "NewUsers.dat"};

const std::string kSeparator(40, '*');

std::map<std::string, std::string> dataFiles(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const char* name : kDataFiles) files[name] = dir.read(name);
  return files;
}

void expectNoTemporaryFiles(const TempDir& dir) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().string().find(".qvtmp"), std::string::npos) << entry.path();
  }
}

void expectOneLineNaming(const ProgramResult& result, const std::string& name) {
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.err.find(name), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

TEST(Faults, MainBulletinThatCannotBeCreated) {
  struct Case {
    const char* what;
    const char* ansiLine;
    bool appendData;
    bool unprivileged;  // run as a user whom a read-only directory refuses
  };
  const Case cases[] = {
      {"missing directory, with reset", "NODIR\\BULLETIN.ANS", false, false},
      {"missing directory, with /A", "NODIR\\BULLETIN.ANS", true, false},
      {"a directory where the file should be", "BULLDIR", true, false},
      {"read-only directory", "RO\\BULLETIN.ANS", true, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeBoard(dir, logOfCallers(3));
    ASSERT_EQ(runProgram(dir.path(), {}).exitCode, 0);
    dir.makeDirectory("BULLDIR");
    dir.makeDirectory("RO");
    chmod(dir.file("RO").c_str(), 0555);
    dir.write("QUORVALE.CFG", dosLines({"B", "S", c.ansiLine, "BULLETIN.BBS", "TRIBBS"}));
    FileSnapshot before = snapshotFiles(dir);
    std::vector<std::string> args;
    if (c.appendData) args = {"/A", "--recount"};
    ProgramResult result =
        c.unprivileged ? runProgramUnprivileged(dir, args) : runProgram(dir.path(), args);
    expectOneLineNaming(result, std::string(c.ansiLine).substr(0, 5));
    EXPECT_NE(result.err.find("configuration line 3"), std::string::npos) << result.err;
    EXPECT_EQ(result.exitCode, 2) << c.what;
    // Found before the reset and the analysis: nothing has changed.
    EXPECT_EQ(snapshotFiles(dir), before) << c.what;
  }
}

TEST(Faults, FullDiskWhileADataFileIsSavedLeavesItWhole) {
  TempDir dir;
  writeBoard(dir, logOfCallers(250));
  ASSERT_EQ(runProgram(dir.path(), {}).exitCode, 0);
  ASSERT_GT(dir.read("DAT1.pas").size(), 20000u);
  auto before = dataFiles(dir);
  writeBoard(dir, logOfCallers(1));
  // Room for the store, the extract files and the main bulletin, but not
  // for "DAT1.pas" (more than 20 KB).
  ProgramResult result = runProgram(dir.path(), {"/A"}, {}, 18000);
  expectOneLineNaming(result, "DAT1.pas");
  EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
  for (const char* name : {"DAT1.pas", "DAT2.pas", "DAT3.pas", "DAT4.pas", "DAT5.pas"}) {
    EXPECT_EQ(dir.read(name), before[name]) << name;
  }
  expectNoTemporaryFiles(dir);
}

TEST(Faults, FullDiskDuringTheAnalysisLeavesTheStoreAsItWas) {
  TempDir dir;
  writeBoard(dir, logOfCallers(5));
  ASSERT_EQ(runProgram(dir.path(), {}).exitCode, 0);
  auto before = dataFiles(dir);
  writeBoard(dir, logOfCallers(400));  // "Tem1.pas" alone passes 40 KB
  ProgramResult result = runProgram(dir.path(), {"/A"}, {}, 30000);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
  EXPECT_EQ(dataFiles(dir), before);
  expectNoTemporaryFiles(dir);
}

TEST(Faults, FullDiskDuringTheAnalysisLeavesTheNewUsersAsTheyWere) {
  TempDir dir;
  writeBoard(dir, logOfNewCallers(3));
  ASSERT_EQ(runProgram(dir.path(), {}).exitCode, 0);
  auto before = dataFiles(dir);
  ASSERT_NE(before["NewUsers.dat"], "");
  // 4,000 new callers: more than a buffer of new-user lines (2,000 of them)
  // is written before "Tem1.pas" (about 100 bytes a call) reaches the limit.
  writeBoard(dir, logOfNewCallers(4000));
  ProgramResult result = runProgram(dir.path(), {"/A"}, {}, 300000);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("Tem1.pas: write error: File too large"), std::string::npos)
      << result.err;
  EXPECT_EQ(dataFiles(dir), before);
  expectNoTemporaryFiles(dir);
}

TEST(Faults, DataFilesEditedIntoGarbageStopTheRunUntouched) {
  struct Case {
    const char* file;
    std::string garbage;
  };
  const Case cases[] = {
      {"DAT1.pas", dosLines({"header", "rule", "                       JOHN DOE  oops"})},
      {"DAT2.pas", dosLines({"h", "r", "   FILE1.ZIP many"})},
      {"DAT3.pas", dosLines({"h", "r", std::string(41, 'x') + "          12   ninety"})},
      {"DAT4.pas", dosLines({"h", "r", std::string(41, 'c') + " 1e5"})},
      {"DAT5.pas", dosLines({std::string(41, ' ') + "  zz"})},
      {"Quorvale.Dat", dosLines({"12", "x13"})},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeBoard(dir, logOfCallers(3));
    ASSERT_EQ(runProgram(dir.path(), {}).exitCode, 0);
    dir.write(c.file, c.garbage);
    FileSnapshot before = snapshotFiles(dir);
    ProgramResult result = runProgram(dir.path(), {"/A", "--recount"});
    expectOneLineNaming(result, c.file);
    EXPECT_EQ(result.exitCode, 2) << c.file;
    // Read before the reset and the analysis: no file of the board changed.
    EXPECT_EQ(snapshotFiles(dir), before) << c.file;
  }
}

TEST(Faults, CallerLogOfJunkIsReadWithoutHarm) {
  TempDir dir;
  std::string junk = logOfCallers(2);
  junk += std::string("\x00\x01\x1b[31m\xff\xfe", 9) + "\r\n";
  junk += std::string(10000, 'A') + " logged on at 01-15-95 10:00 at 2400\r\n";
  junk += "EVIL\x1b]0;pwned\x07 NAME logged off at 01-15-95 10:30.\r\n";
  for (int i = 0; i < 300; ++i)
    junk.push_back(static_cast<char>((i * 37) % 256 == 0x1a ? 0 : (i * 37) % 256));
  junk += kSeparator;  // no final line end
  writeBoard(dir, junk);
  ProgramResult result = runProgram(dir.path(), {});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "an escape reached the console";
  EXPECT_EQ(result.out.find('\x07'), std::string::npos);
  std::string store = dir.read("Quorvale.Dat");
  EXPECT_EQ(std::count(store.begin(), store.end(), '\n'), 78);
  expectNoTemporaryFiles(dir);
}

}  // namespace
}  // namespace quorvale::testing
