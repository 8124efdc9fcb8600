#include "fs/stage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "common/console.h"
#include "common/failure.h"
#include "fs/files.h"
#include "fs/phase_context.h"
#include "fs/text_reader.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

using testing::TempDir;

WorkPool onCaller(1);  // one job: everything on the calling thread

bool anyTemporaryFile(const TempDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().string().find(".qvtmp") != std::string::npos) return true;
  }
  return false;
}

// What a phase does, run on a thread of its own on a child stage of
// `parent`, with its console output held.
void runBeside(BesidePhase& beside, const TempDir& dir, bool appendToAMissingFile) {
  std::thread phase([&] {
    PhaseContext context = beside.context();
    console::writeLine("first", context.console);
    replaceFile(context.stage, dir.file("data"), "new data\r\n");
    // The phase reads back what it wrote, not what the board still holds.
    TextReader back = TextReader::openOrFail(context.stage, dir.file("data"), "data");
    console::writeLine(back.readLine(), context.console);
    appendFile(context.stage, dir.file(appendToAMissingFile ? "missing" : "bulletin"),
               "section\r\n", false);
    console::writeLine("after the append", context.console);
    replaceFile(context.stage, dir.file("later"), "later\r\n");
  });
  phase.join();
}

TEST(ChildStage, NothingIsSeenUntilAdoptedAndThenAllInOrder) {
  TempDir dir;
  dir.write("data", "old data\r\n");
  dir.write("bulletin", "start\r\n");
  std::string console;
  console::captureInto(&console);
  Stage parent = Stage::inPlace();
  BesidePhase beside(parent, onCaller);
  runBeside(beside, dir, false);
  EXPECT_EQ(console, "");
  EXPECT_EQ(dir.read("data"), "old data\r\n");
  EXPECT_EQ(dir.read("bulletin"), "start\r\n");
  EXPECT_FALSE(dir.exists("later"));
  // Its parent still reads the board as it stands.
  EXPECT_EQ(TextReader::openOrFail(parent, dir.file("data"), "data").readLine(), "old data");

  adoptPhase(parent, beside);
  console::captureInto(nullptr);
  EXPECT_EQ(console, "first\nnew data\nafter the append\n");
  EXPECT_EQ(dir.read("data"), "new data\r\n");
  EXPECT_EQ(dir.read("bulletin"), "start\r\nsection\r\n");
  EXPECT_EQ(dir.read("later"), "later\r\n");
  EXPECT_FALSE(anyTemporaryFile(dir));
}

TEST(ChildStage, AStepThatFailsStopsTheAdoptionThereAndDiscardsTheRest) {
  TempDir dir;
  dir.write("data", "old data\r\n");
  std::string console;
  console::captureInto(&console);
  Stage parent = Stage::inPlace();
  BesidePhase beside(parent, onCaller);
  runBeside(beside, dir, true);
  EXPECT_THROW(adoptPhase(parent, beside), Failure);
  console::captureInto(nullptr);
  // As on one thread: what came before the append is done, nothing after.
  EXPECT_EQ(console, "first\nnew data\n");
  EXPECT_EQ(dir.read("data"), "new data\r\n");
  EXPECT_FALSE(dir.exists("later"));
  EXPECT_FALSE(anyTemporaryFile(dir));
}

TEST(ChildStage, AChildNotAdoptedRemovesWhatItWrote) {
  TempDir dir;
  dir.write("data", "old data\r\n");
  dir.write("bulletin", "start\r\n");
  Stage parent = Stage::inPlace();
  {
    BesidePhase beside(parent, onCaller);
    runBeside(beside, dir, false);
    EXPECT_TRUE(anyTemporaryFile(dir));
  }
  EXPECT_FALSE(anyTemporaryFile(dir));
  EXPECT_EQ(dir.read("data"), "old data\r\n");
  EXPECT_EQ(dir.read("bulletin"), "start\r\n");
  EXPECT_FALSE(dir.exists("later"));
}

// Whatever thread reads or writes through a child stage, it sees what the
// phase wrote, and what it puts in place waits for the adoption: a file
// written and put in place on a worker, and read on another, as a phase
// that sorts its lists on the pool does.
TEST(ChildStage, ThreadsGivenTheChildSeeThePhasesFilesAndWriteIntoIt) {
  TempDir dir;
  dir.write("data", "old data\r\n");
  Stage parent = Stage::inPlace();
  BesidePhase beside(parent, onCaller);
  std::thread writer([&] {
    OutputFile file = OutputFile::replace(beside.stage, dir.file("data"), FileKind::kWork);
    file.write("new data\r\n");
    file.commit();
  });
  writer.join();
  std::string seen;
  std::thread reader(
      [&] { seen = TextReader::openOrFail(beside.stage, dir.file("data"), "data").readLine(); });
  reader.join();
  EXPECT_EQ(seen, "new data");
  EXPECT_EQ(TextReader::openOrFail(parent, dir.file("data"), "data").readLine(), "old data");
  EXPECT_EQ(dir.read("data"), "old data\r\n");
  adoptPhase(parent, beside);
  EXPECT_EQ(dir.read("data"), "new data\r\n");
  EXPECT_FALSE(anyTemporaryFile(dir));
}

// A child's deletion is seen by the child at once and by its parent once
// adopted; a child of the run's stage is adopted into its staged view.
TEST(ChildStage, DeletionsAndTheRunsStage) {
  TempDir dir;
  testing::ScopedCurrentDirectory here(dir.path());
  dir.write("gone", "x\r\n");
  dir.write("bulletin", "start\r\n");
  const testing::FileSnapshot before = testing::snapshotFiles(dir);
  {
    Stage run = Stage::forRun("journal", onCaller);
    BesidePhase beside(run, onCaller);
    deleteFile(beside.stage, "gone");
    replaceFile(beside.stage, "made", "made\r\n");
    appendFile(beside.stage, "bulletin", "more\r\n", false);
    EXPECT_FALSE(fileExists(beside.stage, "gone"));
    EXPECT_TRUE(fileExists(run, "gone"));
    EXPECT_FALSE(fileExists(run, "made"));
    adoptPhase(run, beside);
    EXPECT_FALSE(fileExists(run, "gone"));
    EXPECT_EQ(TextReader::openOrFail(run, "made", "made").readLine(), "made");
    TextReader bulletin = TextReader::openOrFail(run, "bulletin", "bulletin");
    EXPECT_EQ(bulletin.readLine(), "start");
    EXPECT_EQ(bulletin.readLine(), "more");
  }
  // Ended before a commit: the board is as it was.
  EXPECT_EQ(testing::snapshotFiles(dir), before);
}

}  // namespace
}  // namespace quorvale
