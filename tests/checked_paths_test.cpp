// Whole-program tests of the paths the board check refuses before a run
// changes anything: inputs that are not regular files, and the folders a
// run's options need writable. Each accident gives its exit code and one
// line on standard error, and leaves every file of the board (bytes, mode,
// group, DOS attribute) as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

// A board after its first night, with the second night's log waiting.
void writeBoardAfterANight(const TempDir& dir) {
  writeBoard(dir, logOfNewCallers(4));
  ProgramResult first = runProgram(dir.path(), {});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  writeBoard(dir, logOfNewCallers(2));
}

// What takes the place of a file of the board.
enum class Replacement { kFifo, kLinkToDevice, kDirectory };

void replaceBy(const TempDir& dir, const std::string& relative, Replacement replacement) {
  std::string path = dir.file(relative);
  std::filesystem::remove_all(path);
  switch (replacement) {
    case Replacement::kFifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
      break;
    case Replacement::kLinkToDevice:
      ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0) << path;
      break;
    case Replacement::kDirectory:
      std::filesystem::create_directory(path);
      break;
  }
}

// An input that is not a regular file is named at once, for a run and for
// --check alike: neither opens it, so neither waits for a FIFO's writer or
// reads a device for ever.
TEST(CheckedInputs, WhatIsNotARegularFileIsRefusedUnread) {
  struct Accident {
    const char* file;  // relative to the board
    Replacement replacement;
    std::string message;  // standard error after "quorvale: "
  };
  const Accident accidents[] = {
      {"TRIBBS/MWORK/CALLERS.LOG", Replacement::kFifo,
       "TRIBBS/MWORK/CALLERS.LOG: is a FIFO, not a regular file (configuration line 5 names "
       "\"TRIBBS\\Mwork\\Callers.log\", the analysed caller log)"},
      {"TRIBBS/MWORK/CALLERS.LOG", Replacement::kLinkToDevice,
       "TRIBBS/MWORK/CALLERS.LOG: is a device, not a regular file (configuration line 5 names "
       "\"TRIBBS\\Mwork\\Callers.log\", the analysed caller log)"},
      {"TRIBBS/MWORK/CALLERS.LOG", Replacement::kDirectory,
       "TRIBBS/MWORK/CALLERS.LOG: is a directory, not a file (configuration line 5 names "
       "\"TRIBBS\\Mwork\\Callers.log\", the analysed caller log)"},
      {"TRIBBS/Callers.log", Replacement::kFifo,
       "TRIBBS/Callers.log: is a FIFO, not a regular file (configuration line 5 names "
       "\"TRIBBS\\Callers.log\", the main caller log)"},
      {"TRIBBS/NWORK/BULLETIN.MNU", Replacement::kFifo,
       "TRIBBS/NWORK/BULLETIN.MNU: is a FIFO, not a regular file (configuration line 5 names "
       "\"TRIBBS\\nwork\\bulletin.mnu\", the bulletin menu)"},
      {"DAT1.pas", Replacement::kFifo,
       "DAT1.pas: is a FIFO, not a regular file (a file of the board's data directory)"},
      {"Quorvale.Dat", Replacement::kLinkToDevice,
       "Quorvale.Dat: is a device, not a regular file (a file of the board's data directory)"},
      {"Quorvale.D1", Replacement::kDirectory,
       "Quorvale.D1: is a directory, not a file (a file of the board's data directory)"},
      {"QUORVALE.CFG", Replacement::kFifo, "QUORVALE.CFG: is a FIFO, not a regular file"},
  };
  for (const Accident& a : accidents) {
    for (const char* request : {"/A", "--check"}) {
      SCOPED_TRACE(std::string(a.file) + " " + std::to_string(static_cast<int>(a.replacement)) +
                   ", " + request);
      TempDir dir;
      writeBoardAfterANight(dir);
      dir.write("Quorvale.D1", "");
      replaceBy(dir, a.file, a.replacement);
      FileSnapshot before = snapshotWithModes(dir);
      ProgramResult result = runProgram(dir.path(), {"-q", request});
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(result.err, "quorvale: " + a.message + "\n");
      EXPECT_EQ(snapshotWithModes(dir), before);
    }
  }
}

// --rotate replaces the analysed log in its Mwork folder: a folder the
// run may not write is named by the check, as the other folders are,
// rather than after the commit, every night.
TEST(CheckedInputs, RotateNeedsTheMworkFolderWritable) {
  bool root = ::geteuid() == 0;
  TempDir dir;
  writeBoardAfterANight(dir);
  constexpr unsigned kOtherUser = 65534;  // root may write anyway: the runs are nobody's
  if (root) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
      ASSERT_EQ(::lchown(entry.path().c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chown(dir.path().c_str(), kOtherUser, kOtherUser), 0);
  }
  ::chmod(dir.file("TRIBBS/MWORK").c_str(), 0555);
  auto run = [&](const std::vector<std::string>& args) {
    return root ? runProgramAs({kOtherUser, kOtherUser, {}}, dir.path(), args)
                : runProgram(dir.path(), args);
  };
  const std::string refused =
      "quorvale: TRIBBS/MWORK: directory not writable (configuration line 5 names "
      "\"TRIBBS\\Mwork\", the folder from whose caller log --rotate removes the counted lines)\n";
  struct Request {
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  };
  const Request requests[] = {
      {{"-q", "--check", "--rotate", "/A"}, 2, refused},
      {{"-q", "--rotate", "/A"}, 2, refused},
      {{"-q", "--check", "/A"}, 0, ""},
  };
  for (const Request& r : requests) {
    SCOPED_TRACE(r.args[1] + " " + r.args[2]);
    FileSnapshot before = snapshotWithModes(dir);
    ProgramResult result = run(r.args);
    EXPECT_EQ(result.exitCode, r.exitCode);
    EXPECT_EQ(result.err, r.err);
    EXPECT_EQ(snapshotWithModes(dir), before);
  }
  // With the folder writable again the same run rotates.
  ::chmod(dir.file("TRIBBS/MWORK").c_str(), 0755);
  ProgramResult result = run({"-q", "--rotate", "/A"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

}  // namespace
}  // namespace quorvale::testing
