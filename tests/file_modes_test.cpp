// Whole-program tests of the modes and groups of the files a run writes: a
// replaced file keeps its mode and, where the runner may give it, its
// group; a new file gets what its directory gives one.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

constexpr unsigned kOtherUser = 65534;  // an unprivileged user (nobody)
constexpr unsigned kBoardGroup = 4242;  // the board's group ("bbs"), as root sets it

// Gives the directory and everything in it the owner, every file the group
// `gid` and the mode, every directory the group `directoryGid` and rwx for
// owner and group, set-group-ID (new files get its group).
void setOwnership(const TempDir& dir, unsigned uid, unsigned gid, unsigned directoryGid,
                  unsigned mode) {
  ASSERT_EQ(::chown(dir.path().c_str(), uid, directoryGid), 0);
  ::chmod(dir.path().c_str(), 02775);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    std::string path = entry.path().string();
    ASSERT_EQ(::lchown(path.c_str(), uid, entry.is_directory() ? directoryGid : gid), 0) << path;
    ::chmod(path.c_str(), entry.is_directory() ? 02775 : mode);
  }
}

// The mode and group of a file.
struct Ownership {
  unsigned mode = 0;
  unsigned gid = 0;
  ino_t inode = 0;  // another: the file was replaced
};

Ownership ownershipOf(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return {};
  return {static_cast<unsigned>(info.st_mode & 07777), static_cast<unsigned>(info.st_gid),
          info.st_ino};
}

TEST(FileModes, ReplacedFilesKeepTheirModeAndGroup) {
  struct Case {
    const char* what;
    bool asOther;  // run by kOtherUser (needs root), else by the test's own user
    bool otherInGroup;
    bool directoriesInGroup;  // the directories' group is bbs, else the runner's own
    unsigned mode;
  };
  const Case cases[] = {
      {"0664, group bbs, run by root (or the test's user)", false, false, false, 0664},
      {"0640, group bbs, run by a member of bbs", true, true, true, 0640},
      {"0660, group bbs, run by a user outside bbs: the group cannot be kept", true, false, false,
       0660},
  };
  bool root = ::geteuid() == 0;
  // Without root the test's own group stands for bbs: its files already
  // have it, so only the modes are shown.
  unsigned group = root ? kBoardGroup : ::getegid();
  unsigned umaskNow = ::umask(022);
  ::umask(umaskNow);

  // The bytes a board with default modes ends its second night with.
  TempDir reference;
  writeBoard(reference, logOfNewCallers(4));
  ASSERT_EQ(runProgram(reference.path(), {}).exitCode, 0);
  writeBoard(reference, logOfNewCallers(3));
  ASSERT_EQ(runProgram(reference.path(), {"/A"}).exitCode, 0);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asOther && !root) {
      GTEST_SKIP() << "running as another user needs root: " << c.what;
    }
    RunAs runner{::geteuid(), ::getegid(), {}};
    if (c.asOther) {
      runner = {kOtherUser, kOtherUser, {}};
      if (c.otherInGroup) runner.groups.push_back(group);
    }
    auto run = [&](const TempDir& dir, const std::vector<std::string>& args) {
      return c.asOther ? runProgramAs(runner, dir.path(), args) : runProgram(dir.path(), args);
    };
    // The first night makes the board's files: new files, with what the
    // directory (set-group-ID) and the umask give them.
    unsigned directoryGroup = c.directoriesInGroup ? group : runner.gid;
    TempDir dir;
    writeBoard(dir, logOfNewCallers(4));
    setOwnership(dir, runner.uid, group, directoryGroup, 0664);
    std::vector<std::string> before;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
      if (entry.is_regular_file()) before.push_back(entry.path().string());
    ProgramResult first = run(dir, {});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      std::string path = entry.path().string();
      if (!entry.is_regular_file() ||
          std::find(before.begin(), before.end(), path) != before.end()) {
        continue;
      }
      Ownership got = ownershipOf(path);
      EXPECT_EQ(got.mode, 0666 & ~umaskNow) << path;
      EXPECT_EQ(got.gid, directoryGroup) << path;
    }

    // The second night replaces them: each keeps its mode, and its group
    // where the runner may give it (else it gets the directory's).
    writeBoard(dir, logOfNewCallers(3));
    unsigned keptGroup = !c.asOther || c.otherInGroup ? group : directoryGroup;
    setOwnership(dir, runner.uid, group, directoryGroup, c.mode);
    FileSnapshot start = snapshotWithModes(dir);
    std::map<std::string, ino_t> inodes;
    for (const auto& [relative, bytes] : start)
      inodes[relative] = ownershipOf(dir.file(relative)).inode;
    ProgramResult second = run(dir, {"/A"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(boardState(dir), boardState(reference));
    FileSnapshot after = snapshotWithModes(dir);
    EXPECT_EQ(after.size(), start.size());
    for (const auto& [relative, bytes] : after) {
      SCOPED_TRACE(relative);
      EXPECT_NE(start.find(relative), start.end()) << "a new file";
      Ownership got = ownershipOf(dir.file(relative));
      EXPECT_EQ(got.mode, c.mode);
      // A file the run leaves alone or appends to in place keeps its group anyway.
      EXPECT_EQ(got.gid, got.inode == inodes[relative] ? group : keptGroup);
    }
  }
}

}  // namespace
}  // namespace quorvale::testing
