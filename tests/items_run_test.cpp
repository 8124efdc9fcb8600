// Whole-program runs over the item phases: the switches that leave them
// out, the trailer after the last section, and the missing bulletin menu.

#include <gtest/gtest.h>

#include <filesystem>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

std::string spaces(std::size_t n) {
  return std::string(n, ' ');
}

// Pads on the left, so text ends at column width: aligned("Slow", 41) is 37 spaces and the name.
// Text already that long comes back whole, never cut.
std::string aligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : spaces(width - text.size()) + text;
}

// The size test has to come first: the sizes are unsigned, so a tail longer than bytes would wrap
// the start position and compare would throw.
bool endsWith(const std::string& bytes, const std::string& tail) {
  return bytes.size() >= tail.size() &&
         bytes.compare(bytes.size() - tail.size(), tail.size(), tail) == 0;
}

// A board whose caller log is empty, with list bulletins on lines 16 to 20.
// The extract files are those that the analysis of an empty log leaves.
void writeItemBoard(const TempDir& dir) {
  // Comes first because the configuration it writes is replaced below by one that names the list
  // bulletins.
  writeBoard(dir, "");
  std::vector<std::string> config = {"Test Board", "Sys Op", "BULLETIN.ANS", "BULLETIN.BBS",
                                     "TRIBBS"};
  config.resize(15);
  for (const char* stem : {"DL", "DO", "DU", "CO", "BU"}) config.push_back(stem);
  dir.write("QUORVALE.CFG", dosLines(config));
  dir.write("Tem1.pas", "");
  dir.write("Tem2.pas", "");
  dir.write("Tem3.pas", "");
  dir.write("Tem4.pas", "");
  dir.write("Tem5.pas", dosLines(std::vector<std::string>(99, "0")));
}

// The saved store and main bulletin of an earlier run, for runs with "/A".
void writeEarlierRun(const TempDir& dir) {
  std::vector<std::string> store(78, "0");
  store[28] = "";
  store[29] = "";
  dir.write("Quorvale.Dat", dosLines(store));
  dir.write("BULLETIN.ANS", "EARLIER\r\n");
  dir.write("BULLETIN.BBS", "EARLIER\r\n");
}

// Must stay above the section constants: emptySection reads it while they are being initialized,
// and that happens in order of definition.
const std::string kMainOpening = "@MOREON@@MORE@@CLS@\r\n";

// An empty section of each kind, as the main ASCII file holds it.
std::string emptySection(std::size_t blanks, const std::string& title) {
  // The first line end closes the title line and the other three are blank lines, with no entries
  // between them and the next section.
  return kMainOpening + spaces(blanks) + title + "\r\n\r\n\r\n\r\n";
}

const std::string kDownloads = emptySection(29, "-= Top Downloads! =-");
// Two sections in one constant, because the single switch "/E3" drops both.
const std::string kDoors =
    emptySection(31, "-= Top Doors Opened =-") + emptySection(28, "-= Top Doors by Usage Time =-");
const std::string kConferences = emptySection(31, "-= Top Conferences =-");
// The two spaces after the title are part of the expected bytes.
const std::string kBulletins = emptySection(31, "-= Top Bulletins =-  ");
const std::string kTrailer = "\r\n" + spaces(32) + "End of Bulletin\r\n";

struct TrailerCase {
  std::vector<std::string> args;
  std::string tail;  // of the main ASCII file: the item sections and the trailer
};

TEST(ItemsRun, TrailerFollowsTheLastSection) {
  // Each case switches off one more phase from the end backwards, so a different section comes
  // right before the trailer each time. The lower-case "/e5" also checks that the case of a switch
  // does not matter.
  const TrailerCase cases[] = {
      {{"/E1"}, kDownloads + kDoors + kConferences + kBulletins + kTrailer},
      {{"/E1", "/E5"}, kDownloads + kDoors + kConferences + kTrailer},
      {{"/E1", "/E4", "/e5"}, kDownloads + kDoors + kTrailer},
      {{"/E1", "/E3", "/E4", "/E5"}, kDownloads + kTrailer},
      {{"/E1", "/E2", "/E3", "/E4", "/E5"}, kTrailer},
  };
  for (const TrailerCase& c : cases) {
    // The number of switches, 1 to 5, is different in every case and so identifies the one that
    // failed.
    SCOPED_TRACE(c.args.size());
    TempDir dir;
    writeItemBoard(dir);
    ProgramResult result = runProgram(dir.path(), c.args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::string ascii = dir.read("BULLETIN.BBS");
    EXPECT_TRUE(endsWith(ascii, c.tail)) << ascii;
    // Every expected tail ends in the trailer, so the check above would pass here even with
    // sections left in. Only the absence of any section title shows that all of them are gone.
    if (c.tail == kTrailer) {
      EXPECT_EQ(ascii.find("-= Top "), std::string::npos);
    }
    EXPECT_TRUE(
        endsWith(dir.read("BULLETIN.ANS"), "\r\n\x1b[1;37m" + spaces(32) + "End of Bulletin\r\n"));
  }
}

TEST(ItemsRun, ListBulletinsGetNoTrailer) {
  TempDir dir;
  writeItemBoard(dir);
  ASSERT_EQ(runProgram(dir.path(), {"/E1"}).exitCode, 0);
  // The two door sections go to separate list files, so they are built singly here instead of
  // taken from kDoors.
  const std::pair<const char*, std::string> lists[] = {
      {"DL.BBS", kDownloads},
      {"DO.BBS", emptySection(31, "-= Top Doors Opened =-")},
      {"DU.BBS", emptySection(28, "-= Top Doors by Usage Time =-")},
      {"CO.BBS", kConferences},
      {"BU.BBS", kBulletins},
  };
  for (const auto& [file, section] : lists) {
    // A list file has its own opening line in place of the main one, which substr cuts off.
    // Comparing the whole file, not just its end, is what would expose a trailer.
    EXPECT_EQ(dir.read(file), "@CLS@ @MOREON@\r\n" + section.substr(kMainOpening.size())) << file;
  }
}

// Ties a switch to the title that must vanish from the main bulletin and the data file that must
// stay unwritten. For "/E3" the title is that of the first door section only.
struct SwitchCase {
  const char* which;
  const char* title;
  const char* dataFile;
};

TEST(ItemsRun, SwitchLeavesItsPhaseOut) {
  // Data files out of ranking order (or short of 99 lines), which each phase
  // that runs rewrites.
  const std::pair<const char*, std::string> stored[] = {
      {"DAT2.pas",
       dosLines({"   File Name|Count", "   ---------------", "       B.ZIP 1", "       A.ZIP 2"})},
      {"DAT3.pas",
       dosLines({spaces(16) + "Door Name" + spaces(8) + "Count" + spaces(4) + "Min Used",
                 spaces(14) + std::string(36, '-'),
                 aligned("Slow", 41) + " " + aligned("1", 12) + aligned("3", 12),
                 aligned("Fast", 41) + " " + aligned("2", 12) + aligned("9", 12)})},
      {"DAT4.pas", dosLines({spaces(20) + "Conf Name|Count", spaces(20) + std::string(15, '-'),
                             aligned("Local", 41) + " 1", aligned("Main", 41) + " 4"})},
      {"DAT5.pas", dosLines({aligned("Rules", 41) + aligned("2", 5)})},
  };
  const SwitchCase cases[] = {
      {"/E2", "-= Top Downloads! =-", "DAT2.pas"},
      {"/E3", "-= Top Doors Opened =-", "DAT3.pas"},
      {"/e4", "-= Top Conferences =-", "DAT4.pas"},
      {"/E5", "-= Top Bulletins =-", "DAT5.pas"},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.which);
    TempDir dir;
    writeItemBoard(dir);
    writeEarlierRun(dir);
    // Written last, over the finished board. B.ZIP with 1 stands before A.ZIP with 2, for example,
    // so a phase that ranks the file has to change its bytes.
    for (const auto& [file, bytes] : stored) dir.write(file, bytes);
    ProgramResult result = runProgram(dir.path(), {"/A", "/E1", c.which});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::string ascii = dir.read("BULLETIN.BBS");
    for (const SwitchCase& other : cases) {
      // True just for the switch under test. Both checks below compare with it, so they work in
      // two directions: the phase left out has no title and an unchanged file, while the other
      // three must show their title and have rewritten theirs.
      bool left = std::string(other.title) == c.title;
      EXPECT_EQ(ascii.find(other.title) == std::string::npos, left) << other.title;
      for (const auto& [file, bytes] : stored) {
        if (file == std::string(other.dataFile)) {
          EXPECT_EQ(dir.read(file) == bytes, left) << file;
        }
      }
    }
    // The extract files are gone after the run even for the phase that was left out.
    for (const char* extract : {"Tem2.pas", "Tem3.pas", "Tem4.pas", "Tem5.pas"}) {
      EXPECT_FALSE(dir.exists(extract)) << extract;
    }
  }
}

// The menu is looked for before anything changes: the run ends at once,
// every file as it was.
TEST(ItemsRun, MissingBulletinMenuEndsTheRunBeforeAnythingChanges) {
  // Both ways of starting are tried, with and without "/A".
  for (bool appendData : {false, true}) {
    SCOPED_TRACE(appendData);
    TempDir dir;
    writeItemBoard(dir);
    writeEarlierRun(dir);
    std::filesystem::remove(dir.file("TRIBBS/NWORK/BULLETIN.MNU"));
    // Taken after the menu is removed, or the removal itself would count as a change.
    FileSnapshot before = snapshotFiles(dir);
    ProgramResult result = runProgram(dir.path(), appendData ? std::vector<std::string>{"/A", "/E1"}
                                                             : std::vector<std::string>{"/E1"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "quorvale: TRIBBS/NWORK/bulletin.mnu: bulletin menu not found (configuration line 5 "
              "names the TriBBS directory \"TRIBBS\")\n");
    EXPECT_TRUE(
        endsWith(result.out, "     Exclude Users Related Stats\nBULLETIN.MNU not found!!!!\n"))
        << result.out;
    EXPECT_EQ(snapshotFiles(dir), before);
  }
  // With "/E5" the menu is not needed.
  TempDir dir;
  // A fresh board without an earlier run, again with its menu removed, so that "/E5" alone makes
  // the difference between exit code 1 and 0.
  writeItemBoard(dir);
  std::filesystem::remove(dir.file("TRIBBS/NWORK/BULLETIN.MNU"));
  EXPECT_EQ(runProgram(dir.path(), {"/E1", "/E5"}).exitCode, 0);
}

}  // namespace
}  // namespace quorvale::testing
