/*
 * Checks how a StagingDirectory puts a directory in place: files are written under staging.path(),
 * beside the target, and swapIn() makes them the target's whole content. The tests list the parent
 * directory afterwards, so that anything left beside the target shows as an extra name. They cover
 * a new and an existing target, a staging directory dropped without a swap, and a parent that does
 * not exist.
 */
#include "fs/directory_swap.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/failure.h"
#include "fs/files.h"
#include "fs/phase_context.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();

using testing::TempDir;

// The names in a directory, sorted.
std::vector<std::string> names(const std::string& directory) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    out.push_back(entry.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(DirectorySwap, NewTargetAndReplacedTargetLeaveNothingBeside) {
  TempDir dir;
  // In the first round the target does not exist; the second replaces the first's result, so the
  // file named first must be gone.
  for (const char* round : {"first", "second"}) {
    StagingDirectory staging(dir.file("site"));
    EXPECT_EQ(parentDirectory(staging.path()), dir.path());
    replaceFile(stage, staging.path() + "/" + round, round);
    staging.swapIn();
    EXPECT_EQ(names(dir.file("site")), std::vector<std::string>{round});
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"site"});
  }
}

TEST(DirectorySwap, StagingGoneWhenNotSwappedIn) {
  TempDir dir;
  dir.write("site/old", "old");
  {
    StagingDirectory staging(dir.file("site/"));
    replaceFile(stage, staging.path() + "/new", "new");
  }
  EXPECT_EQ(names(dir.path()), std::vector<std::string>{"site"});
  EXPECT_EQ(dir.read("site/old"), "old");
}

TEST(DirectorySwap, MissingParentStopsTheRunNamingTheTarget) {
  TempDir dir;
  try {
    StagingDirectory staging(dir.file("missing/site"));
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              dir.file("missing/site") +
                  ": cannot create the new directory beside it: No such file or directory");
  }
}

}  // namespace
}  // namespace quorvale
