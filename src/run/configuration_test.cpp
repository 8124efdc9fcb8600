/*
 * Checks how configuration text becomes twenty numbered head lines followed by door pairs, and how
 * a door name is looked up among those pairs. The parsing tests hand text straight to
 * parseConfiguration(), while the last one goes through a file in the current directory.
 */
#include "run/configuration.h"

#include <gtest/gtest.h>

#include "program_fixture.h"

namespace quorvale {
namespace {

using testing::dosLines;

// Each text carries its own 1-based number, so a headLine() that is off by one returns a visibly
// wrong line.
std::vector<std::string> twentyLines() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 20; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

TEST(Configuration, HeadLinesAndDoorPairs) {
  std::vector<std::string> lines = twentyLines();
  Configuration exactly20 = parseConfiguration(dosLines(lines));
  EXPECT_EQ(headLine(exactly20, 1), "line 1");
  EXPECT_EQ(headLine(exactly20, 10), "line 10");
  EXPECT_TRUE(exactly20.doorPairs.empty());

  lines.push_back("c:\\tribbs\\messt.bat");
  Configuration lonePair = parseConfiguration(dosLines(lines));
  ASSERT_EQ(lonePair.doorPairs.size(), 1u);
  EXPECT_EQ(lonePair.doorPairs[0].doorName, "C:\\TRIBBS\\MESST.BAT");
  EXPECT_EQ(lonePair.doorPairs[0].doorTitle, "");

  lines.push_back("TriBBS Mail Door");
  lines.push_back("C:\\TRIBBS\\MESST.BAT");
  lines.push_back("Second Title");
  Configuration twoPairs = parseConfiguration(dosLines(lines));
  ASSERT_EQ(twoPairs.doorPairs.size(), 2u);
  EXPECT_EQ(translateDoorName(twoPairs, "C:\\TRIBBS\\MESST.BAT"), "TriBBS Mail Door");
  EXPECT_EQ(translateDoorName(twoPairs, "c:\\tribbs\\messt.bat"), "c:\\tribbs\\messt.bat");
  EXPECT_EQ(translateDoorName(twoPairs, "LORD"), "LORD");
}

TEST(Configuration, ShortFilesReadMissingLinesAsEmpty) {
  Configuration config = parseConfiguration("Board\r\nSysop\r\n");
  EXPECT_EQ(headLine(config, 2), "Sysop");
  EXPECT_EQ(headLine(config, 5), "");
  EXPECT_TRUE(config.doorPairs.empty());
}

TEST(Configuration, MoreThanNinetyNineDoorPairsKeepWorking) {
  std::vector<std::string> lines = twentyLines();
  for (int i = 1; i <= 120; ++i) {
    lines.push_back("DOOR" + std::to_string(i));
    lines.push_back("Title " + std::to_string(i));
  }
  Configuration config = parseConfiguration(dosLines(lines));
  EXPECT_EQ(config.doorPairs.size(), 120u);
  EXPECT_EQ(translateDoorName(config, "DOOR120"), "Title 120");
}

TEST(Configuration, LineByNumberFromTheFile) {
  testing::TempDir dir;
  dir.write("quorvale.cfg", dosLines({"a", "b", "c"}));
  testing::ScopedCurrentDirectory cwd(dir.path());
  EXPECT_EQ(configurationLine(3), "c");
  EXPECT_EQ(configurationLine(16), "");
}

}  // namespace
}  // namespace quorvale
