#include "fs/paths.h"

#include <gtest/gtest.h>

#include "common/failure.h"
#include "fs/phase_context.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();

using testing::ScopedCurrentDirectory;
using testing::TempDir;

TEST(HostPath, ComponentsMatchExistingEntriesIgnoringCase) {
  TempDir dir;
  dir.write("TriBBS/MWORK/CALLERS.LOG", "");
  dir.write("quorvale.cfg", "");
  dir.write("Both/data", "");
  dir.write("Both/DATA", "");
  dir.write("Both/Data", "");
  ScopedCurrentDirectory cwd(dir.path());
  struct Case {
    const char* dos;
    const char* host;
  };
  const Case cases[] = {
      {"TRIBBS\\Mwork\\Callers.log", "TriBBS/MWORK/CALLERS.LOG"},
      {"QUORVALE.CFG", "quorvale.cfg"},
      {"tribbs\\LastCall.pas", "TriBBS/LastCall.pas"},  // a new file keeps its spelling
      {"TRIBBS\\NEW\\x.txt", "TriBBS/NEW/x.txt"},       // missing folder used as written
      {"both\\Data", "Both/Data"},                      // exact case wins
      {"both\\dATA", "Both/DATA"},                      // else the first in byte order
      {"TRIBBS\\\\MWORK/callers.log", "TriBBS/MWORK/CALLERS.LOG"},
  };
  for (const Case& c : cases) EXPECT_EQ(hostPath(stage, c.dos), c.host) << c.dos;
  EXPECT_EQ(hostPath(stage, dir.path() + "\\tribbs\\mwork"), dir.path() + "/TriBBS/MWORK");
}

TEST(HostPath, DriveLettersGoThroughTheDriveMap) {
  TempDir dir;
  dir.write("TRIBBS/DISPLAY/BULLET1.ANS", "");
  setDriveMap({{'C', dir.path()}});
  EXPECT_EQ(hostPath(stage, "C:\\tribbs\\display\\bullet1.ans"),
            dir.path() + "/TRIBBS/DISPLAY/BULLET1.ANS");
  EXPECT_EQ(hostPath(stage, "c:\\TRIBBS"), dir.path() + "/TRIBBS");
  try {
    hostPath(stage, "D:\\TRIBBS");
    ADD_FAILURE() << "unmapped drive accepted";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.exitCode, 2);
    EXPECT_NE(std::string(failure.what()).find("--drive D:="), std::string::npos) << failure.what();
  }
  setDriveMap({});
}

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
