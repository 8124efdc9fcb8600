/*
 * Runs a small phase on its own thread with its output held, then releases or discards the steps
 * on the test's thread. Between the two it checks that console and files are untouched, and
 * afterwards that they are as a direct run would leave them. The phase mixes console lines,
 * replaced files and an append, so the order between kinds of step is tested too.
 */
#include "common/held_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "common/console.h"
#include "common/failure.h"
#include "common/files.h"
#include "common/text_reader.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

using testing::TempDir;

bool anyTemporaryFile(const TempDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().string().find(".qvtmp") != std::string::npos) return true;
  }
  return false;
}

// What a phase does, run on a thread of its own with its output held.
HeldOutput runHeld(const TempDir& dir, bool appendToAMissingFile) {
  // Filled by reference from the thread, so it is declared outside the lambda and returned only
  // after join().
  HeldOutput held;
  std::thread phase([&] {
    holdOutput(&held);
    console::writeLine("first");
    replaceFile(dir.file("data"), "new data\r\n");
    // The phase reads back what it wrote, not what the board still holds.
    TextReader back = TextReader::openOrFail(dir.file("data"), "data");
    console::writeLine(back.readLine());
    // "missing" is never created by the tests and creation is not allowed here, so this step
    // fails, but only once it is released.
    appendFile(dir.file(appendToAMissingFile ? "missing" : "bulletin"), "section\r\n", false);
    console::writeLine("after the append");
    replaceFile(dir.file("later"), "later\r\n");
    holdOutput(nullptr);
  });
  phase.join();
  return held;
}

TEST(HeldOutput, NothingIsSeenUntilReleasedAndThenAllInOrder) {
  TempDir dir;
  dir.write("data", "old data\r\n");
  dir.write("bulletin", "start\r\n");
  std::string console;
  // Capturing starts before the phase runs, so a line that slipped past the holding would show in
  // `console`.
  console::captureInto(&console);
  HeldOutput held = runHeld(dir, false);
  EXPECT_EQ(console, "");
  EXPECT_EQ(dir.read("data"), "old data\r\n");
  EXPECT_EQ(dir.read("bulletin"), "start\r\n");
  EXPECT_FALSE(dir.exists("later"));

  releaseHeldOutput(held);
  // Ends the capture while `console` still exists.
  console::captureInto(nullptr);
  EXPECT_EQ(console, "first\nnew data\nafter the append\n");
  EXPECT_EQ(dir.read("data"), "new data\r\n");
  EXPECT_EQ(dir.read("bulletin"), "start\r\nsection\r\n");
  EXPECT_EQ(dir.read("later"), "later\r\n");
  EXPECT_FALSE(anyTemporaryFile(dir));
}

TEST(HeldOutput, AStepThatFailsStopsTheReleaseThereAndDiscardsTheRest) {
  TempDir dir;
  dir.write("data", "old data\r\n");
  std::string console;
  console::captureInto(&console);
  HeldOutput held = runHeld(dir, true);
  EXPECT_THROW(releaseHeldOutput(held), Failure);
  console::captureInto(nullptr);
  // As on one thread: what came before the append is done, nothing after.
  EXPECT_EQ(console, "first\nnew data\n");
  EXPECT_EQ(dir.read("data"), "new data\r\n");
  // Its contents were already written under a temporary name during the phase. The step that puts
  // it in place comes after the failing append, so it is discarded.
  EXPECT_FALSE(dir.exists("later"));
  EXPECT_FALSE(anyTemporaryFile(dir));
}

TEST(HeldOutput, DiscardingRemovesWhatWasWritten) {
  TempDir dir;
  dir.write("data", "old data\r\n");
  dir.write("bulletin", "start\r\n");
  HeldOutput held = runHeld(dir, false);
  // Shows that there is something to remove, without which the check after discarding would prove
  // nothing.
  EXPECT_TRUE(anyTemporaryFile(dir));
  discardHeldOutput(held);
  EXPECT_FALSE(anyTemporaryFile(dir));
  EXPECT_EQ(dir.read("data"), "old data\r\n");
  EXPECT_EQ(dir.read("bulletin"), "start\r\n");
  EXPECT_FALSE(dir.exists("later"));
}

}  // namespace
}  // namespace quorvale
