#include "fs/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "common/failure.h"
#include "common/parallel.h"
#include "fs/commit.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

// These tests change files in place, as a tool outside a run would, unless
// they make a run's stage of their own.
Stage stage = Stage::inPlace();

using testing::ScopedCurrentDirectory;
using testing::TempDir;

TEST(AppendFile, OverwritesACtrlZInTheLastBytesFromTheFirstOne) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  const std::string far(200, 'x');
  const Case cases[] = {
      {"no Ctrl-Z", "a\r\n", "a\r\nNEW\r\n"},
      {"trailing Ctrl-Z", "a\r\n\x1a", "a\r\nNEW\r\n"},
      {"two, the first one wins",
       "a\r\n\x1a"
       "b\x1a",
       "a\r\nNEW\r\n"},
      {"beyond the last 128 bytes kept", "\x1a" + far, "\x1a" + far + "NEW\r\n"},
      {"128 bytes from the end: cut", "a" + std::string("\x1a") + std::string(127, 'x'),
       "aNEW\r\n"},
      {"129 bytes from the end: kept", "a" + std::string("\x1a") + std::string(128, 'x'),
       "a\x1a" + std::string(128, 'x') + "NEW\r\n"},
      {"first of 128 bytes: cut", "\x1a" + std::string(127, 'x'), "NEW\r\n"},
      {"first of 129 bytes: kept", "\x1a" + std::string(128, 'x'),
       "\x1a" + std::string(128, 'x') + "NEW\r\n"},
      {"the first within the window wins", "\x1a" + far + "\x1ayy\x1a", "\x1a" + far + "NEW\r\n"},
      {"no line end: glued on", "a", "aNEW\r\n"},
      {"empty file", "", "NEW\r\n"},
  };
  // In place, and staged by a run's stage: the live file stays as it is
  // until the commit.
  WorkPool pool(1);
  for (bool staged : {false, true}) {
    for (const Case& c : cases) {
      TempDir dir;
      ScopedCurrentDirectory here(dir.path());
      dir.write("log", c.before);
      Stage run = staged ? Stage::forRun("journal", pool) : Stage::inPlace();
      appendFile(run, "log", "NEW\r\n", false);
      if (staged) {
        EXPECT_EQ(dir.read("log"), c.before) << c.what << ", staged";
        commitStage(run, pool, std::nullopt);
      }
      EXPECT_EQ(dir.read("log"), c.after) << c.what << (staged ? ", staged" : "");
    }
  }
}

// A staged append works on a copy of the file that carries its DOS
// attribute, which the commit puts in its place.
TEST(AppendFile, AStagedAppendKeepsTheDosAttribute) {
  for (int attribute : {kHiddenAttribute, kArchiveAttribute | kHiddenAttribute}) {
    TempDir dir;
    ScopedCurrentDirectory here(dir.path());
    dir.write("DAT1.pas", "old\r\n");
    setDosAttribute(stage, "DAT1.pas", attribute);
    if (dosAttribute(stage, "DAT1.pas") < 0) GTEST_SKIP() << "no user extended attributes here";
    const testing::FileSnapshot before = testing::snapshotFiles(dir);
    WorkPool pool(1);
    {
      Stage run = Stage::forRun("journal", pool);
      appendFile(run, "DAT1.pas", "new\r\n", false);
      EXPECT_EQ(testing::snapshotFiles(dir).at("DAT1.pas"), before.at("DAT1.pas"));
      commitStage(run, pool, std::nullopt);
    }
    EXPECT_EQ(dir.read("DAT1.pas"), "old\r\nnew\r\n");
    EXPECT_EQ(dosAttribute(stage, "DAT1.pas"), attribute);
  }
}

TEST(AppendFile, MissingFileIsCreatedOnlyWhenAsked) {
  TempDir dir;
  appendFile(stage, dir.file("made"), "x", true);
  EXPECT_EQ(dir.read("made"), "x");
  EXPECT_THROW(appendFile(stage, dir.file("absent"), "x", false), Failure);
  EXPECT_FALSE(dir.exists("absent"));
}

TEST(ReplaceFile, LeavesTheOldFileWholeWhenTheRunStopsAndNoTemporaryFile) {
  TempDir dir;
  dir.write("DAT2.pas", "old\r\n");
  try {
    OutputFile out = OutputFile::replace(stage, dir.file("DAT2.pas"));
    out.write("half");
    throw Failure("stopped", 2);
  } catch (const Failure&) {
  }
  EXPECT_EQ(dir.read("DAT2.pas"), "old\r\n");
  EXPECT_FALSE(dir.exists("DAT2.pas.qvtmp"));
  replaceFile(stage, dir.file("DAT2.pas"), "new\r\n");
  EXPECT_EQ(dir.read("DAT2.pas"), "new\r\n");
  EXPECT_FALSE(dir.exists("DAT2.pas.qvtmp"));
}

TEST(OutputFile, WritesOfEverySizeKeepTheirOrder) {
  // Small writes are buffered and large blocks go out at once; the file
  // holds everything in the order written, whichever way it went.
  for (FileKind kind : {FileKind::kData, FileKind::kWork}) {
    TempDir dir;
    std::string expected;
    OutputFile out = OutputFile::replace(stage, dir.file("Tem2.pas"), kind);
    for (std::size_t size : {5u, 40000u, 3u, 32767u, 32768u, 0u, 70000u, 65536u, 1u, 200000u}) {
      std::string block(size, static_cast<char>('a' + size % 26));
      if (size % 2 == 0) {
        out.write(block);
        expected += block;
      } else {
        out.writeLine(block);
        expected += block + "\r\n";
      }
    }
    out.commit();
    EXPECT_EQ(dir.read("Tem2.pas"), expected);
    EXPECT_FALSE(dir.exists("Tem2.pas.qvtmp"));
  }
}

TEST(ReplaceFile, AReadOnlyDataFileCanBeReplaced) {
  TempDir dir;
  dir.write("DAT1.pas", "old");
  chmod(dir.file("DAT1.pas").c_str(), 0444);
  setDosAttribute(stage, dir.file("DAT1.pas"), kArchiveAttribute);
  replaceFile(stage, dir.file("DAT1.pas"), "new");
  EXPECT_EQ(dir.read("DAT1.pas"), "new");
}

TEST(DosAttributes, KeptAsHexTextWhereTheFileSystemAllows) {
  TempDir dir;
  dir.write("DAT1.pas", "");
  setDosAttribute(stage, dir.file("DAT1.pas"), kArchiveAttribute);
  int archive = dosAttribute(stage, dir.file("DAT1.pas"));
  if (archive < 0) GTEST_SKIP() << "no user extended attributes on " << dir.path();
  EXPECT_EQ(archive, 0x20);
  setDosAttribute(stage, dir.file("DAT1.pas"), kHiddenAttribute);
  EXPECT_EQ(dosAttribute(stage, dir.file("DAT1.pas")), 0x2);
  setDosAttribute(stage, dir.file("missing"), kHiddenAttribute);  // passed over
  EXPECT_FALSE(dir.exists("missing"));
}

// A writer is seen by the descriptor it holds open for writing, in this
// process or another; readers and the descriptor asked about are not.
TEST(HeldOpenForWriting, SeesOnlyOtherDescriptorsOpenForWriting) {
  TempDir dir;
  dir.write("log", "a\r\n");
  int reader = ::open(dir.file("log").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_FALSE(heldOpenForWriting(reader));
  int otherReader = ::open(dir.file("log").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_FALSE(heldOpenForWriting(reader));
  int writer = ::open(dir.file("log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  EXPECT_TRUE(heldOpenForWriting(reader));
  EXPECT_FALSE(heldOpenForWriting(writer)) << "the descriptor asked about is not counted";
  // A child process holding it open, after this one closed its own.
  pid_t child = ::fork();
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  ::close(writer);
  EXPECT_TRUE(heldOpenForWriting(reader));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(heldOpenForWriting(reader));
  // Another file open for writing is not this one.
  dir.write("other", "");
  int elsewhere = ::open(dir.file("other").c_str(), O_WRONLY | O_CLOEXEC);
  EXPECT_FALSE(heldOpenForWriting(reader));
  ::close(elsewhere);
  ::close(otherReader);
  ::close(reader);
}

}  // namespace
}  // namespace quorvale
