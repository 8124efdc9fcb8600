/*
 * Checks how configuration text becomes head lines and door pairs, and how logged door names are
 * translated. Most cases build the text in memory from twentyLines() plus a door table and pass it
 * through parseConfiguration() and indexDoorTitles(). The index is also compared with a plain scan
 * of the same pairs, and the last test reads single lines from a real file in a temporary current
 * directory.
 */
#include "board/configuration.h"

#include <gtest/gtest.h>

#include "fs/phase_context.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();

using testing::dosLines;

std::vector<std::string> twentyLines() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 20; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

// Grows one file step by step: 20 lines give no pair, 21 give a pair with an empty title, and 24
// give two pairs.
TEST(Configuration, HeadLinesAndDoorPairs) {
  std::vector<std::string> lines = twentyLines();
  Configuration exactly20 = parseConfiguration(TextReader::fromBytes(dosLines(lines)));
  EXPECT_EQ(headLine(exactly20, 1), "line 1");
  EXPECT_EQ(headLine(exactly20, 10), "line 10");
  EXPECT_TRUE(exactly20.doorPairs.empty());

  lines.push_back("c:\\tribbs\\messt.bat");
  Configuration lonePair = parseConfiguration(TextReader::fromBytes(dosLines(lines)));
  ASSERT_EQ(lonePair.doorPairs.size(), 1u);
  EXPECT_EQ(lonePair.doorPairs[0].doorName, "C:\\TRIBBS\\MESST.BAT");
  EXPECT_EQ(lonePair.doorPairs[0].doorTitle, "");

  lines.push_back("TriBBS Mail Door");
  lines.push_back("C:\\TRIBBS\\MESST.BAT");
  lines.push_back("Second Title");
  Configuration twoPairs = parseConfiguration(TextReader::fromBytes(dosLines(lines)));
  ASSERT_EQ(twoPairs.doorPairs.size(), 2u);
  EXPECT_EQ(translateDoorName(indexDoorTitles(twoPairs), "C:\\TRIBBS\\MESST.BAT"),
            "TriBBS Mail Door");
  // Only the names in the table are upper-cased, not the logged name, so the lower-case spelling
  // finds no pair and comes back unchanged.
  EXPECT_EQ(translateDoorName(indexDoorTitles(twoPairs), "c:\\tribbs\\messt.bat"),
            "c:\\tribbs\\messt.bat");
  EXPECT_EQ(translateDoorName(indexDoorTitles(twoPairs), "LORD"), "LORD");
}

TEST(Configuration, ShortFilesReadMissingLinesAsEmpty) {
  Configuration config = parseConfiguration(TextReader::fromBytes("Board\r\nSysop\r\n"));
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
  Configuration config = parseConfiguration(TextReader::fromBytes(dosLines(lines)));
  EXPECT_EQ(config.doorPairs.size(), 120u);
  // Looking up the last of the 120 pairs shows that the end of a long table is neither dropped nor
  // out of reach.
  EXPECT_EQ(translateDoorName(indexDoorTitles(config), "DOOR120"), "Title 120");
}

// The door table's rule read plainly: the first pair in file order whose
// door name equals the logged name.
const std::string& titleByTable(const Configuration& config, const std::string& loggedName) {
  // A linear scan that shares no code with the index, so it can serve as the reference for it.
  for (const DoorPair& pair : config.doorPairs) {
    if (pair.doorName == loggedName) return pair.doorTitle;
  }
  return loggedName;
}

TEST(Configuration, DoorTitleIndexTranslatesAsTheTableDoes) {
  std::vector<std::string> lines = twentyLines();
  const char* const pairs[][2] = {
      {"c:\\tribbs\\messt.bat", "TriBBS Mail Door"},
      {"C:\\TRIBBS\\MESST.BAT", "Second Title"},  // a repeated name: the first pair counts
      {"LORD", ""},                               // an empty title
      {"", "Nameless"},                           // an empty door name
      {"DOOR1", "Door One"},
      {"DOOR10", "Door Ten"},
      {"DOOR1 ", "Door One With A Blank"},
  };
  for (const auto& pair : pairs) {
    lines.push_back(pair[0]);
    lines.push_back(pair[1]);
  }
  // i % 150 runs through 0 to 149 twice. GAME7 comes from i = 7 and i = 157, so its title must be
  // "Game 7"; GAME0 first appears at i = 150 and gets "Game 150".
  for (int i = 1; i <= 300; ++i) {
    lines.push_back("GAME" + std::to_string(i % 150));  // every name twice
    lines.push_back("Game " + std::to_string(i));
  }
  Configuration config = parseConfiguration(TextReader::fromBytes(dosLines(lines)));
  DoorTitleIndex index = indexDoorTitles(config);

  // Besides exact names, this has near misses: another case, a blank before or after, a bare
  // prefix, a title used as a name, and GAME150, which is one past the last name made.
  std::vector<std::string> names = {"C:\\TRIBBS\\MESST.BAT",
                                    "c:\\tribbs\\messt.bat",
                                    "LORD",
                                    "",
                                    "DOOR1",
                                    "DOOR10",
                                    "DOOR1 ",
                                    " DOOR1",
                                    "DOOR",
                                    "Door One",
                                    "GAME",
                                    "GAME0",
                                    "GAME149",
                                    "GAME150"};
  // GAME150 to GAME159 have no pair, so the last ten names exercise the fallback to the name
  // itself.
  for (int i = 0; i < 160; ++i) names.push_back("GAME" + std::to_string(i));
  for (const std::string& name : names) {
    EXPECT_EQ(translateDoorName(index, name), titleByTable(config, name)) << name;
  }
  // Fixed answers as well, so that an error shared by the index and the scan would still show.
  EXPECT_EQ(translateDoorName(index, "C:\\TRIBBS\\MESST.BAT"), "TriBBS Mail Door");
  EXPECT_EQ(translateDoorName(index, "GAME7"), "Game 7");
  EXPECT_EQ(translateDoorName(index, ""), "Nameless");
  EXPECT_EQ(translateDoorName(index, "GAME150"), "GAME150");
}

TEST(Configuration, LineByNumberFromTheFile) {
  testing::TempDir dir;
  // The name is written in lower case while the program asks for "QUORVALE.CFG", so the lookup
  // must also cope with a difference in case.
  dir.write("quorvale.cfg", dosLines({"a", "b", "c"}));
  // Declared after dir and therefore destroyed before it, so the directory is no longer the
  // current one when dir goes away.
  testing::ScopedCurrentDirectory cwd(dir.path());
  EXPECT_EQ(configurationLine(stage, 3), "c");
  EXPECT_EQ(configurationLine(stage, 16), "");
}

}  // namespace
}  // namespace quorvale
