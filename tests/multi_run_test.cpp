// A board run four nights in a row in the same directory: a first run
// without "/A", two runs with "/A" and new caller logs (the second of them
// with "/E2 /E4"), then a run without "/A" again. After each run the files
// that carry state are compared byte for byte with files worked out by hand
// from the log lines below.

#include <gtest/gtest.h>

#include <map>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

// Runs the program four times in one temporary board directory and compares its state files with
// expected bytes built here. The three logs are the input; store, the dat1 to dat5 builders, field
// and userLine turn hand-counted numbers into file text, and expectFile compares that text with
// the disk. The nights must run in this order, because the two "/A" nights add to the totals left
// by the night before and the last one starts them afresh. An expectation for night 2 or 3 is
// therefore the previous one plus the new log's counts.
const std::string kSeparator(40, '*');

// The second call crosses midnight, from 23:58 to 00:03, and must count as 5 minutes. It is also
// at 0 baud, and the expected speed and hour rows hold only the first call.
const std::string kLog1 = dosLines({
    "TriBBS caller log", kSeparator, "JOHN DOE logged on at 01-15-95 13:45 at 2400 baud on Node 1.",
    "Downloaded file: FILE.ZIP.", "Executed door: LORD at 13:50.", "Returned from door at 14:10.",
    "Entered message 12 in Main Board.", "Read Bulletin No. 3.",
    "JOHN DOE logged off at 01-15-95 14:20.", kSeparator,
    "SYSOP logged on at 01-15-95 23:58 at 0 baud on Node 1.", "SYSOP logged off at 01-16-95 00:03.",
    kSeparator,  // read at the end of the log: it makes the entry three lines long
});

// Mixes names already in the totals (JOHN DOE, FILE.ZIP, LORD, Main Board) with new ones (JANE
// ROE, OTHER.ZIP), so an added night must both raise old rows and append new ones.
const std::string kLog2 = dosLines({
    kSeparator,
    "JOHN DOE logged on at 01-16-95 09:00 at 14400E baud on Node 2.",
    "Uploaded file: NEW.ZIP.",
    "Downloaded file: FILE.ZIP.",
    "Downloaded file: OTHER.ZIP.",
    "Executed door: LORD at 09:05.",
    "Returned from door at 09:15.",
    "JOHN DOE logged off at 01-16-95 09:30.",
    kSeparator,
    "NEW USER added: JANE ROE",
    "JANE ROE logged on at 01-16-95 10:00 at 2400 baud on Node 1.",
    "Entered message 1 in Main Board.",
    "JANE ROE logged off at 01-16-95 10:10.",
    kSeparator,
});

// Holds one download and one conference message, so that the "/E2 /E4" night has something to
// leave out of DAT2.pas and DAT4.pas.
const std::string kLog3 = dosLines({
    kSeparator,
    "JOHN DOE logged on at 01-17-95 20:00 at 2400 baud on Node 1.",
    "Downloaded file: FILE.ZIP.",
    "Entered message 5 in Main Board.",
    "JOHN DOE logged off at 01-17-95 20:15.",
    kSeparator,
});

// "Quorvale.Dat" from the counters, dates, speed rows and hours that are not 0.
std::string store(std::map<int, int> counters, const std::string& first, const std::string& last,
                  std::map<int, int> speeds, std::map<int, int> hours) {
  // The maps are taken by value because operator[] inserts a 0 for each missing key. The result
  // always has 78 lines: 28 counters, 2 dates, 24 speed rows and 24 hours.
  std::vector<std::string> lines;
  for (int n = 1; n <= 28; ++n) lines.push_back(std::to_string(counters[n]));
  lines.push_back(first);
  lines.push_back(last);
  for (int k = 1; k <= 24; ++k) lines.push_back(std::to_string(speeds[k]));
  for (int h = 0; h <= 23; ++h) lines.push_back(std::to_string(hours[h]));
  return dosLines(lines);
}

// Pads on the left only, so "LORD" at width 41 gets 37 spaces. Text longer than the width is kept
// whole; the comparison keeps the unsigned subtraction from wrapping round.
std::string field(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// The first seven counts follow the headings in dat1. The eighth is the user's calls and the ninth
// the minutes online.
std::string userLine(const std::string& name, std::vector<int> counts) {
  std::string line = field(name, 31);
  for (int c : counts) line += field(std::to_string(c), 7);
  return line;
}

std::string dat1(const std::vector<std::string>& records) {
  std::vector<std::string> lines = {
      std::string(22, ' ') + "User Name  U/L  D/L Door Mess Page Bull Ques  ",
      std::string(22, ' ') + std::string(38, '_')};
  lines.insert(lines.end(), records.begin(), records.end());
  return dosLines(lines);
}

std::string dat2(const std::vector<std::string>& entries) {
  std::vector<std::string> lines = {"   File Name|Count", "   ---------------"};
  lines.insert(lines.end(), entries.begin(), entries.end());
  return dosLines(lines);
}

// The two heading lines are there even without entries, which is what night 4 expects after a log
// with no doors.
std::string dat3(const std::vector<std::string>& entries) {
  std::vector<std::string> lines = {"                Door Name        Count    Min Used",
                                    "              ------------------------------------"};
  lines.insert(lines.end(), entries.begin(), entries.end());
  return dosLines(lines);
}

std::string dat4(const std::vector<std::string>& entries) {
  std::vector<std::string> lines = {"                    Conf Name|Count",
                                    "                    ---------------"};
  lines.insert(lines.end(), entries.begin(), entries.end());
  return dosLines(lines);
}

// "DAT5.pas": the board's menu names bulletin 1 "Rules" and 2 "News".
std::string dat5(std::map<int, int> reads) {
  // All 99 rows are written whether read or not, and bulletins outside the menu get a blank name.
  // The read of bulletin 3 thus shows as 41 spaces and a count.
  std::vector<std::string> lines;
  for (int k = 1; k <= 99; ++k) {
    std::string name = k == 1 ? "Rules" : k == 2 ? "News" : "";
    lines.push_back(field(name, 41) + field(std::to_string(reads[k]), 5));
  }
  return dosLines(lines);
}

// A mismatch is reported without ending the test, so one run shows every file that differs; the
// night is used only in the message.
void expectFile(const TempDir& dir, const std::string& name, const std::string& expected,
                int night) {
  EXPECT_EQ(dir.read(name), expected) << name << " after night " << night;
}

TEST(MultiRun, FourNightsOfOneBoard) {
  TempDir dir;
  writeBoard(dir, kLog1);

  // Night 1: no "/A".
  ProgramResult night1 = runProgram(dir.path(), {});
  // Later nights build on the files of this one, so a failed run ends the test here instead of
  // causing a string of mismatches.
  ASSERT_EQ(night1.exitCode, 0) << night1.err;
  // Counter 24 is the minutes online: 35 for JOHN DOE plus 5 for SYSOP. Counter 25 is the door
  // minutes, 13:50 to 14:10. The last date keeps the full stop of its log line, while the first
  // has none.
  expectFile(dir, "Quorvale.Dat",
             store({{1, 2}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {14, 1}, {24, 40}, {25, 20}},
                   "01-15-95 13:45", "01-16-95 00:03.", {{3, 1}}, {{13, 1}}),
             1);
  expectFile(dir, "DAT1.pas",
             dat1({userLine("JOHN DOE", {0, 1, 1, 1, 0, 1, 0, 1, 35, 0}),
                   userLine("SYSOP", {0, 0, 0, 0, 0, 0, 0, 1, 5, 0})}),
             1);
  expectFile(dir, "DAT2.pas", dat2({"    FILE.ZIP 1"}), 1);
  expectFile(dir, "DAT3.pas", dat3({field("LORD", 41) + " " + field("1", 12) + field("20", 12)}),
             1);
  // The count is of messages entered, not the message number 12 in the log line.
  expectFile(dir, "DAT4.pas", dat4({field("Main Board", 41) + " 1"}), 1);
  expectFile(dir, "DAT5.pas", dat5({{3, 1}}), 1);
  expectFile(dir, "NewUsers.dat", "", 1);
  expectFile(dir, "TRIBBS/Callers.log", kLog1, 1);

  // Night 2: "/A" with a new log.
  dir.write("TRIBBS/MWORK/CALLERS.LOG", kLog2);
  ProgramResult night2 = runProgram(dir.path(), {"/A"});
  ASSERT_EQ(night2.exitCode, 0) << night2.err;
  // Minutes online grow by 30 and 10 to 80, door minutes by 10 to 30. The 14400E call goes to
  // speed row 19 and the 2400 one to row 3. The first date stays that of night 1.
  expectFile(
      dir, "Quorvale.Dat",
      store({{1, 4}, {2, 1}, {3, 3}, {4, 2}, {5, 1}, {6, 2}, {8, 1}, {14, 1}, {24, 80}, {25, 30}},
            "01-15-95 13:45", "01-16-95 10:10.", {{3, 2}, {19, 1}}, {{9, 1}, {10, 1}, {13, 1}}),
      2);
  // JOHN DOE has 35 + 30 = 65 minutes over two calls; the new user's row comes after the carried
  // ones.
  expectFile(dir, "DAT1.pas",
             dat1({userLine("JOHN DOE", {1, 3, 2, 1, 0, 1, 0, 2, 65, 0}),
                   userLine("SYSOP", {0, 0, 0, 0, 0, 0, 0, 1, 5, 0}),
                   userLine("JANE ROE", {0, 0, 0, 1, 0, 0, 0, 1, 10, 0})}),
             2);
  expectFile(dir, "DAT2.pas", dat2({"    FILE.ZIP 2", "   OTHER.ZIP 1"}), 2);
  expectFile(dir, "DAT3.pas", dat3({field("LORD", 41) + " " + field("2", 12) + field("30", 12)}),
             2);
  expectFile(dir, "DAT4.pas", dat4({field("Main Board", 41) + " 2"}), 2);
  expectFile(dir, "DAT5.pas", dat5({{3, 1}}), 2);
  expectFile(dir, "NewUsers.dat", field("JANE ROE", 31) + "\r\n", 2);
  expectFile(dir, "TRIBBS/Callers.log", kLog1 + kLog2, 2);
  // The downloads section of the main bulletin, in the ASCII file.
  std::string ascii = dir.read("BULLETIN.BBS");
  // Both entries stand on one row, each with the name right-aligned to 18 columns and the count to
  // 6.
  EXPECT_NE(
      ascii.find("@MOREON@@MORE@@CLS@\r\n" + std::string(29, ' ') + "-= Top Downloads! =-\r\n\r\n" +
                 "          FILE.ZIP     2" + "         OTHER.ZIP     1\r\n\r\n"),
      std::string::npos);

  // Night 3: "/A /E2 /E4" with another log.
  std::string dat2Before = dir.read("DAT2.pas");
  std::string dat4Before = dir.read("DAT4.pas");
  dir.write("TRIBBS/MWORK/CALLERS.LOG", kLog3);
  ProgramResult night3 = runProgram(dir.path(), {"/A", "/E2", "/E4"});
  ASSERT_EQ(night3.exitCode, 0) << night3.err;
  // The switches hold back only the lists: the download and the message of this log still raise
  // counters 3 and 6, and JOHN DOE's own columns in DAT1.pas.
  expectFile(
      dir, "Quorvale.Dat",
      store({{1, 5}, {2, 1}, {3, 4}, {4, 2}, {5, 1}, {6, 3}, {8, 1}, {14, 1}, {24, 95}, {25, 30}},
            "01-15-95 13:45", "01-17-95 20:15.", {{3, 3}, {19, 1}},
            {{9, 1}, {10, 1}, {13, 1}, {20, 1}}),
      3);
  expectFile(dir, "DAT1.pas",
             dat1({userLine("JOHN DOE", {1, 4, 2, 2, 0, 1, 0, 3, 80, 0}),
                   userLine("SYSOP", {0, 0, 0, 0, 0, 0, 0, 1, 5, 0}),
                   userLine("JANE ROE", {0, 0, 0, 1, 0, 0, 0, 1, 10, 0})}),
             3);
  expectFile(dir, "DAT2.pas", dat2Before, 3);
  expectFile(dir, "DAT3.pas", dat3({field("LORD", 41) + " " + field("2", 12) + field("30", 12)}),
             3);
  expectFile(dir, "DAT4.pas", dat4Before, 3);
  expectFile(dir, "DAT5.pas", dat5({{3, 1}}), 3);
  expectFile(dir, "NewUsers.dat", field("JANE ROE", 31) + "\r\n", 3);
  expectFile(dir, "TRIBBS/Callers.log", kLog1 + kLog2 + kLog3, 3);
  // This log opens no door and reads no bulletin, yet those two sections must still appear in both
  // variants.
  for (const char* variant : {"BULLETIN.ANS", "BULLETIN.BBS"}) {
    std::string bulletin = dir.read(variant);
    EXPECT_EQ(bulletin.find("-= Top Downloads! =-"), std::string::npos) << variant;
    EXPECT_EQ(bulletin.find("-= Top Conferences =-"), std::string::npos) << variant;
    EXPECT_NE(bulletin.find("-= Top Doors Opened =-"), std::string::npos) << variant;
    EXPECT_NE(bulletin.find("-= Top Bulletins =-"), std::string::npos) << variant;
  }
  EXPECT_FALSE(dir.exists("Tem2.pas"));
  EXPECT_FALSE(dir.exists("Tem4.pas"));

  // Night 4: no "/A" over the same log: totals of that log alone.
  ProgramResult night4 = runProgram(dir.path(), {});
  ASSERT_EQ(night4.exitCode, 0) << night4.err;
  // Nothing of the earlier nights remains: the first date moves to this log's logon, and minutes
  // fall from 95 to 15.
  expectFile(dir, "Quorvale.Dat",
             store({{1, 1}, {3, 1}, {6, 1}, {24, 15}}, "01-17-95 20:00", "01-17-95 20:15.",
                   {{3, 1}}, {{20, 1}}),
             4);
  expectFile(dir, "DAT1.pas", dat1({userLine("JOHN DOE", {0, 1, 0, 1, 0, 0, 0, 1, 15, 0})}), 4);
  // FILE.ZIP restarts at 1, although night 3 skipped this same download under "/E2".
  expectFile(dir, "DAT2.pas", dat2({"    FILE.ZIP 1"}), 4);
  expectFile(dir, "DAT3.pas", dat3({}), 4);
  expectFile(dir, "DAT4.pas", dat4({field("Main Board", 41) + " 1"}), 4);
  expectFile(dir, "DAT5.pas", dat5({}), 4);
  expectFile(dir, "NewUsers.dat", "", 4);
  // The log was handed over by night 3 already: the main log holds it once.
  expectFile(dir, "TRIBBS/Callers.log", kLog1 + kLog2 + kLog3, 4);
}

}  // namespace
}  // namespace quorvale::testing
