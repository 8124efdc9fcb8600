#include "fs/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/failure.h"
#include "fs/host_file.h"
#include "fs/path_rules.h"
#include "fs/scratch_directory.h"

namespace quorvale {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();

// A host path spelled with '/' as the host spells it.
std::string hostSpelling(std::string path) {
  for (char& c : path) {
    if (c == '/') c = preferredSeparator(kHostPathStyle);
  }
  return path;
}

// Makes the empty file `relative` (with '/') in `dir`, its folders with it.
void makeFile(const ScratchDirectory& dir, const std::string& relative) {
  std::string path = dir.path(hostSpelling(relative));
  std::filesystem::create_directories(std::filesystem::u8path(parentPath(path, kHostPathStyle)));
  ASSERT_TRUE(host::openForWriting(path, host::Create::kEmpty).isOpen()) << path;
}

// The current directory is `path` while it lives.
struct InDirectory {
  explicit InDirectory(const std::string& path) { EXPECT_TRUE(host::changeDirectory(path)); }
  ~InDirectory() { EXPECT_TRUE(host::changeDirectory(before)); }
  std::string before = host::currentDirectory();
};

TEST(HostPath, ComponentsMatchExistingEntriesIgnoringCase) {
  ScratchDirectory dir;
  makeFile(dir, "TriBBS/MWORK/CALLERS.LOG");
  makeFile(dir, "quorvale.cfg");
  // Only a file system that tells names apart by case holds all three.
  const bool exactCase = kHostPathStyle == PathStyle::kPosix;
  if (exactCase) {
    makeFile(dir, "Both/data");
    makeFile(dir, "Both/DATA");
    makeFile(dir, "Both/Data");
  }
  InDirectory cwd(dir.root());
  struct Case {
    const char* dos;
    const char* host;
    bool needsExactCase;
  };
  const Case cases[] = {
      {"TRIBBS\\Mwork\\Callers.log", "TriBBS/MWORK/CALLERS.LOG", false},
      {"QUORVALE.CFG", "quorvale.cfg", false},
      {"tribbs\\LastCall.pas", "TriBBS/LastCall.pas", false},  // a new file keeps its spelling
      {"TRIBBS\\NEW\\x.txt", "TriBBS/NEW/x.txt", false},       // missing folder used as written
      {"both\\Data", "Both/Data", true},                       // exact case wins
      {"both\\dATA", "Both/DATA", true},                       // else the first in byte order
      {"TRIBBS\\\\MWORK/callers.log", "TriBBS/MWORK/CALLERS.LOG", false},
  };
  for (const Case& c : cases) {
    if (c.needsExactCase && !exactCase) continue;
    EXPECT_EQ(hostPath(stage, c.dos), hostSpelling(c.host)) << c.dos;
  }
  std::string absolute = hostPath(stage, dir.root() + "\\tribbs\\mwork");
  if (exactCase) {
    EXPECT_EQ(absolute, dir.path("TriBBS/MWORK"));
  } else {
    // The folders above the scratch directory come in their stored spelling.
    EXPECT_TRUE(absolute.ends_with("\\TriBBS\\MWORK")) << absolute;
    EXPECT_TRUE(host::entryExists(absolute)) << absolute;
  }
}

TEST(HostPath, DriveLettersGoThroughTheDriveMap) {
  ScratchDirectory dir;
  makeFile(dir, "TRIBBS/DISPLAY/BULLET1.ANS");
  setDriveMap({{'C', dir.root()}});
  EXPECT_EQ(hostPath(stage, "C:\\tribbs\\display\\bullet1.ans"),
            dir.path(hostSpelling("TRIBBS/DISPLAY/BULLET1.ANS")));
  EXPECT_EQ(hostPath(stage, "c:\\TRIBBS"), dir.path("TRIBBS"));
  try {
    hostPath(stage, "C:\\..\\..\\etc");
    ADD_FAILURE() << "a mapped drive left by ..";
  } catch (const Failure& failure) {
    EXPECT_NE(std::string(failure.what()).find("leaves the directory of drive C:"),
              std::string::npos)
        << failure.what();
  }
  if (kHostPathStyle == PathStyle::kWindows) {
    // On Windows a drive not mapped is the drive itself.
    EXPECT_EQ(hostPath(stage, "d:/TRIBBS\\x"), "D:\\TRIBBS\\x");
  } else {
    try {
      hostPath(stage, "D:\\TRIBBS");
      ADD_FAILURE() << "unmapped drive accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.exitCode, 2);
      EXPECT_NE(std::string(failure.what()).find("--drive D:="), std::string::npos)
          << failure.what();
    }
  }
  setDriveMap({});
}

#ifdef _WIN32
TEST(HostPath, ARealDriveOnWindowsIsFoundInItsStoredSpelling) {
  ScratchDirectory dir;
  makeFile(dir, "TriBBS/MWORK/CALLERS.LOG");
  std::string lower = dir.root();
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::string found = hostPath(stage, lower + "\\tribbs\\mwork\\callers.log");
  EXPECT_TRUE(found.ends_with("\\TriBBS\\MWORK\\CALLERS.LOG")) << found;
  EXPECT_TRUE(host::entryExists(found)) << found;
}
#endif

TEST(HostPath, DriveMappingOption) {
  char drive = 0;
  std::string directory;
  EXPECT_TRUE(parseDriveMapping("c:=/srv/dos/c", drive, directory));
  EXPECT_EQ(drive, 'C');
  EXPECT_EQ(directory, "/srv/dos/c");
  EXPECT_FALSE(parseDriveMapping("C=/srv", drive, directory));
  EXPECT_FALSE(parseDriveMapping("1:=/srv", drive, directory));
  EXPECT_FALSE(parseDriveMapping("C:=", drive, directory));
}

}  // namespace
}  // namespace quorvale
