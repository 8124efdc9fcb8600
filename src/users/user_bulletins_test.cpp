/*
 * Checks the bulletin sections byte by byte, first by laying out single sections in memory for
 * each kind of target file, then by running the whole step in a temporary board directory. The
 * in-memory tests feed made-up rankings straight to the section writer; the last test needs a
 * configuration, the statistics and all ten work files in place before the step starts.
 */
#include "users/user_bulletins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/general_stats.h"
#include "common/console.h"
#include "fs/phase_context.h"
#include "program_fixture.h"
#include "users/top_users.h"

namespace quorvale {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();
WorkPool onCaller(1);  // one job: everything on the calling thread
PhaseContext context{stage, onCaller};

using testing::dosLines;
using testing::ScopedCurrentDirectory;
using testing::TempDir;

// The escape sequences are spelled out here rather than taken from the program, so a changed
// colour code fails the tests.
const std::string kEsc = "\x1b";
const std::string kYellow = kEsc + "[1;33m";
const std::string kCyan = kEsc + "[1;36m";
const std::string kRed = kEsc + "[1;31m";
const std::string kWhite = kEsc + "[1;37m";

std::string field(const std::string& name) {
  return std::string(31 - name.size(), ' ') + name;
}

// Names the users A, B, C and so on by position, then pads the list to 30 entries. More than 30
// counts would be cut off by the same resize.
std::vector<TopEntry> entries(const std::vector<Count>& counts) {
  std::vector<TopEntry> out;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    out.push_back({field(std::string(1, static_cast<char>('A' + i))), counts[i]});
  }
  out.resize(kTopEntriesShown);  // past the end: empty names with 0
  return out;
}

// The total matters for the duration layout only, so the pair tests can leave it at 0.
std::string section(Target target, std::size_t index, const std::vector<TopEntry>& shown,
                    Count totalMinutes = 0) {
  BulletinText out = bulletinText(target);
  putUserSection(out, userSections()[index], shown, totalMinutes);
  return out.bytes;
}

const std::string kUploadsHead =
    "@MOREON@@MORE@@CLS@\r\n" + std::string(32, ' ') + "-= Top Uploader(s) =-\r\n\r\n";

// Five users fill two lines and half of a third, so the first closing line end finishes the line
// of E and one empty line remains. Four users fill their lines exactly and leave two empty lines.
TEST(UserBulletins, PairLayout) {
  struct Case {
    const char* what;
    std::vector<Count> counts;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"five non-zero among eight",
       {9, 8, 7, 6, 5, 0, 0, 0},
       field("A") + "    9" + field("B") + "    8\r\n" + field("C") + "    7" + field("D") +
           "    6\r\n" + field("E") + "    5\r\n\r\n"},
      {"exactly four",
       {4, 3, 2, 1, 0},
       field("A") + "    4" + field("B") + "    3\r\n" + field("C") + "    2" + field("D") +
           "    1\r\n\r\n\r\n"},
      {"no users", {}, "\r\n\r\n"},
      {"a count wider than the field", {123456}, field("A") + "123456\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(section(Target::MainAscii, 0, entries(c.counts)), kUploadsHead + c.body);
  }
  // Each cell is 31 columns of name and 5 of count, so a pair takes 72.
  EXPECT_EQ((field("A") + "    9" + field("B") + "    8").size(), 72u);
}

// The colour codes stand before the blanks of the title and before each padded cell, and they add
// to the bytes without changing the visible columns.
TEST(UserBulletins, PairLayoutInAnsiFiles) {
  EXPECT_EQ(section(Target::ListAnsi, 0, entries({2, 1, 1})),
            "@CLS@@MOREON@\r\n" + kYellow + std::string(32, ' ') + "-= Top Uploader(s) =-\r\n\r\n" +
                kCyan + field("A") + kRed + "    2" + kCyan + field("B") + kRed + "    1\r\n" +
                kCyan + field("C") + kRed + "    1\r\n\r\n");
}

// A share below 10 gets a leading zero: 59 of 1000 gives 05.90. The zero goes by the share before
// rounding, so 9999 of 100000, which is 9.999 percent, comes out as 010.00. A total of 0 gives
// 00.00 instead of a division by zero.
TEST(UserBulletins, DurationLayout) {
  struct Case {
    Count minutes;
    Count total;
    std::string cells;  // after the name field
  };
  const std::vector<Case> cases = {
      {59, 1000, "   00:59   (05.90%)"},     {125, 1000, "   02:05   (12.50%)"},
      {600, 8000, "   10:00   (07.50%)"},    {549, 1000, "   09:09   (54.90%)"},
      {6000, 6000, "   100:00   (100.00%)"}, {9999, 100000, "   166:39   (010.00%)"},
      {61, 0, "   01:01   (00.00%)"},
  };
  const std::string head = "@MOREON@@MORE@@CLS@\r\n" + std::string(25, ' ') +
                           "-= Top Callers by Online Duration =-\r\n\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes);
    EXPECT_EQ(section(Target::MainAscii, countIndex(UserCount::kOnlineMinutes),
                      entries({c.minutes, 0}), c.total),
              head + field("A") + c.cells + "\r\n\r\n\r\n");
  }
  EXPECT_EQ(
      section(Target::MainAnsi, countIndex(UserCount::kOnlineMinutes), entries({59, 5}), 1000),
      "@MOREON@@MORE@@CLS@\r\n" + kYellow + std::string(25, ' ') +
          "-= Top Callers by Online Duration =-\r\n\r\n" + kCyan + field("A") + "   " + kYellow +
          "00:59   " + kWhite + "(05.90%)\r\n" + kCyan + field("B") + "   " + kYellow + "00:05   " +
          kWhite + "(00.50%)\r\n\r\n\r\n");
}

// With no users to show, a section still has its opening, title and two closing line ends. The
// first list bulletin has no blank between its two display codes, while the other nine have one.
TEST(UserBulletins, OpeningAndTitleOfEverySection) {
  const std::vector<std::pair<std::size_t, std::string>> titles = {
      {32, "-= Top Uploader(s) =-"},
      {31, "-= Top Downloader(s) =-"},
      {31, "-= Top Door User(s) =-"},
      {31, "-= Top Message User(s) =-"},
      {31, "-= Top Pager(s) =-"},
      {31, "-= Top Bulletin User(s) =-"},
      {31, "-= Top Questionnaire User(s) =-"},
      {31, "-= Top Callers by Times On =-"},
      {25, "-= Top Callers by Online Duration =-"},
      {31, "-= Top Callers by Hangups =-"},
  };
  for (std::size_t i = 0; i < kUserCounts; ++i) {
    SCOPED_TRACE(i);
    const std::string title = std::string(titles[i].first, ' ') + titles[i].second + "\r\n\r\n";
    const std::string listOpening = i == 0 ? "@CLS@@MOREON@\r\n" : "@CLS@ @MOREON@\r\n";
    const std::string tail = "\r\n\r\n";
    EXPECT_EQ(section(Target::MainAnsi, i, entries({})),
              "@MOREON@@MORE@@CLS@\r\n" + kYellow + title + tail);
    EXPECT_EQ(section(Target::MainAscii, i, entries({})), "@MOREON@@MORE@@CLS@\r\n" + title + tail);
    EXPECT_EQ(section(Target::ListAnsi, i, entries({})), listOpening + kYellow + title + tail);
    EXPECT_EQ(section(Target::ListAscii, i, entries({})), listOpening + title + tail);
    EXPECT_EQ(userSections()[i].configurationLine, static_cast<int>(6 + i));
    EXPECT_EQ(userSections()[i].list, static_cast<UserCount>(i));
  }
}

// The step in a board directory: the ten sections go after what the main
// bulletin holds; list bulletins are written where configuration lines 6 to
// 15 name them, and the files of the empty line 14 stay as they were.
TEST(UserBulletins, WritesTheMainBulletinAndTheNamedListBulletins) {
  TempDir dir;
  ScopedCurrentDirectory cd(dir.path());
  std::vector<std::string> config = {"Board", "Sysop", "BULL.ANS", "BULL.BBS", "TRIBBS"};
  for (int line = 6; line <= 15; ++line)
    config.push_back(line == 14 ? std::string() : std::string("L").append(std::to_string(line)));
  dir.write("QUORVALE.CFG", dosLines(config));
  GeneralStats stats;
  // With this total, the 59 minutes of ALICE make the 05.90 percent expected below.
  counter(stats, kOnlineMinutesTotal) = 1000;
  dir.write("Quorvale.Dat", formatStats(stats));
  dir.write("BULL.ANS", "earlier ansi\r\n");
  dir.write("BULL.BBS", "earlier ascii\r\n");
  dir.write("L14.ANS", "old list ansi");
  dir.write("L14.BBS", "old list ascii");
  UserTable table;
  // The numbers stand in count order: uploads first, calls eighth, online minutes ninth. BOB has
  // no online minutes and so is absent from the duration section.
  table.push_back({field("ALICE"), {1, 0, 0, 0, 0, 0, 0, 2, 59, 0}});
  table.push_back({field("BOB"), {3, 0, 0, 0, 0, 0, 0, 1, 0, 0}});
  // The work files are written directly from the table, so this test needs no "DAT1.pas" and no
  // ranking step.
  for (std::size_t k = 0; k < kUserCounts; ++k) {
    dir.write(topUserLists()[k].workFile, formatTopUserList(table, static_cast<UserCount>(k)));
  }

  std::string console;
  console::captureInto(&console);
  writeUserBulletins(context);
  console::captureInto(nullptr);
  EXPECT_EQ(console, "Updating Users Specific Bulletins\n");

  const std::string uploads = std::string(32, ' ') + "-= Top Uploader(s) =-\r\n\r\n" +
                              field("BOB") + "    3" + field("ALICE") + "    1\r\n\r\n\r\n";
  const std::string duration = std::string(25, ' ') +
                               "-= Top Callers by Online Duration =-\r\n\r\n" + field("ALICE") +
                               "   00:59   (05.90%)\r\n\r\n\r\n";
  const std::string ascii = dir.read("BULL.BBS");
  // A reverse search limited to position 0 matches only at the start, which shows that the earlier
  // text was kept and the uploads section follows it.
  EXPECT_EQ(ascii.rfind("earlier ascii\r\n@MOREON@@MORE@@CLS@\r\n" + uploads, 0), 0u);
  EXPECT_NE(ascii.find("@MOREON@@MORE@@CLS@\r\n" + duration), std::string::npos);
  EXPECT_EQ(ascii.find(kEsc), std::string::npos);
  EXPECT_EQ(dir.read("L6.BBS"), "@CLS@@MOREON@\r\n" + uploads);
  EXPECT_EQ(dir.read("L6.ANS").find("@CLS@@MOREON@\r\n" + kYellow), 0u);
  EXPECT_EQ(dir.read("L14.ANS"), "old list ansi");
  EXPECT_EQ(dir.read("L14.BBS"), "old list ascii");
  const std::string ansi = dir.read("BULL.ANS");
  EXPECT_EQ(ansi.rfind("earlier ansi\r\n@MOREON@@MORE@@CLS@\r\n" + kYellow, 0), 0u);

  std::size_t sections = 0;
  for (std::size_t at = ascii.find("@MOREON@@MORE@@CLS@"); at != std::string::npos;
       at = ascii.find("@MOREON@@MORE@@CLS@", at + 1)) {
    ++sections;
  }
  EXPECT_EQ(sections, 10u);
  for (int line : {7, 8, 9, 10, 11, 12, 13, 15}) {
    std::string stem = std::string("L").append(std::to_string(line));
    EXPECT_EQ(dir.read(stem + ".BBS").rfind("@CLS@ @MOREON@\r\n", 0), 0u) << stem;
    EXPECT_TRUE(dir.exists(stem + ".ANS")) << stem;
  }
}

}  // namespace
}  // namespace quorvale
