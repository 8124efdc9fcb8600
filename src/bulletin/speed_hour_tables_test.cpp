/*
 * Checks both tables as whole pages in the ASCII variant, and line by line for the colour codes in
 * the ANSI variant. The sample counters differ from one another, so a value in the wrong row or
 * column shows up. The page helpers render into memory, and `lines` splits the result so that
 * tests can address a line by its index. Further tests cover the hour labels and totals that leave
 * the range of a count.
 */
#include "bulletin/speed_hour_tables.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "common/failure.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

using testing::dosLines;

const std::string kYellow = "\x1b[1;33m";
const std::string kCyan = "\x1b[1;36m";
const std::string kRed = "\x1b[1;31m";

std::vector<std::string> lines(const std::string& bytes) {
  return testing::splitDosLines(bytes);
}

// Normal speeds 1 to 12, error-corrected 100 to 1100 and -32768 at 115200E.
std::array<Count, kSpeedRows> speedSample() {
  std::array<Count, kSpeedRows> counts{};
  for (int i = 0; i < 12; ++i) {
    counts[static_cast<std::size_t>(i)] = i + 1;
    counts[static_cast<std::size_t>(i + 12)] = 100 * (i + 1);
  }
  // Replaces the 1200 set by the loop. The total on the right becomes 6600 - 32768 = -26168, which
  // tests a negative value and a negative sum.
  counts[23] = -32768;
  return counts;
}

// Hour h holds h.
std::array<Count, kHours> hourSample() {
  std::array<Count, kHours> counts{};
  // The totals follow from this: 0 to 11 add up to 66, and 12 to 23 to 210.
  for (int h = 0; h < kHours; ++h) counts[static_cast<std::size_t>(h)] = h;
  return counts;
}

std::string speedPage(Target target, const std::array<Count, kSpeedRows>& counts) {
  BulletinText out = bulletinText(target);
  writeSpeedTablePage(out, counts);
  return out.bytes;
}

std::string hourPage(Target target, const std::array<Count, kHours>& counts) {
  BulletinText out = bulletinText(target);
  writeHourTablePage(out, counts);
  return out.bytes;
}

TEST(HourLabels, TwelveHourClock) {
  struct Case {
    int hour;
    const char* label;
  };
  // The hours chosen are those where the text changes form: midnight and noon read 12, 9 to 10
  // goes from one digit to two, 11 crosses into PM, and 23 wraps round to AM.
  static const Case cases[] = {{0, "12 AM -  1 AM"},  {5, " 5 AM -  6 AM"},  {9, " 9 AM - 10 AM"},
                               {11, "11 AM - 12 PM"}, {12, "12 PM -  1 PM"}, {17, " 5 PM -  6 PM"},
                               {23, "11 PM - 12 AM"}};
  for (const Case& c : cases) EXPECT_EQ(hourLabel(c.hour), c.label) << "hour " << c.hour;
}

TEST(SpeedTable, WholePageInVisibleText) {
  const std::string rule = std::string(15, ' ') + std::string(51, '\xC4');
  // Visible text as on the page. Speeds are right-aligned in 6 columns on the left and 7 on the
  // right, and values in 7 after one blank, so -32768 still fits.
  const std::vector<std::string> rows = {
      "                  300 :       1                     300E :     100",
      "                 1200 :       2                    1200E :     200",
      "                 2400 :       3                    2400E :     300",
      "                 4800 :       4                    4800E :     400",
      "                 9600 :       5                    9600E :     500",
      "                12000 :       6                   12000E :     600",
      "                14400 :       7                   14400E :     700",
      "                16800 :       8                   16800E :     800",
      "                19200 :       9                   19200E :     900",
      "                38400 :      10                   38400E :    1000",
      "                57600 :      11                   57600E :    1100",
      "               115200 :      12                  115200E :  -32768",
      "                Total :      78                    Total :  -26168"};
  std::vector<std::string> expected = {
      "@MOREON@@MORE@@CLS@", std::string(30, ' ') + "-= Logon Baud Rates =-", "",
      std::string(15, ' ') + "Normal Connection" + std::string(18, ' ') + "Error Connection ",
      rule};
  // The last element of `rows` is the totals line. It is held back here because the closing rule
  // comes between it and the twelve speeds.
  expected.insert(expected.end(), rows.begin(), rows.end() - 1);
  expected.push_back(rule);
  expected.push_back(rows.back());
  expected.push_back("");
  EXPECT_EQ(speedPage(Target::MainAscii, speedSample()), dosLines(expected));
}

TEST(SpeedTable, AnsiColourCodes) {
  std::vector<std::string> page = lines(speedPage(Target::MainAnsi, speedSample()));
  // Fatal on purpose, as the indexes below would otherwise read past the end. The 20 lines are
  // five of heading, twelve rows, the rule, the totals and a blank line.
  ASSERT_EQ(page.size(), 20u);
  // In the title the colour code comes before the blanks; in the table lines below, the 15 blanks
  // come first.
  EXPECT_EQ(page[1], kYellow + std::string(30, ' ') + "-= Logon Baud Rates =-");
  EXPECT_EQ(page[3], std::string(15, ' ') + kCyan + "Normal Connection" + std::string(18, ' ') +
                         kCyan + "Error Connection ");
  EXPECT_EQ(page[4], std::string(15, ' ') + kCyan + std::string(51, '\xC4'));
  // The code for red stands between the colon and the blank before the value, and cyan is set
  // again for the right half.
  EXPECT_EQ(page[5], std::string(15, ' ') + kCyan + "   300 :" + kRed + "       1" +
                         std::string(18, ' ') + kCyan + "   300E :" + kRed + "     100");
  EXPECT_EQ(page[17], page[4]);
  EXPECT_EQ(page[18], std::string(16, ' ') + kCyan + "Total :" + kRed + "      78" +
                          std::string(20, ' ') + kCyan + "Total :" + kRed + "  -26168");
}

TEST(SpeedTable, OnlyErrorCorrected300) {
  std::array<Count, kSpeedRows> counts{};
  // Index 12 is the first counter with error correction, so it must appear on the right of the
  // first row, beside a normal 300 that stays 0.
  counts[12] = 5;
  std::vector<std::string> page = lines(speedPage(Target::MainAscii, counts));
  ASSERT_EQ(page.size(), 20u);
  // A counter of zero is printed as 0 and not left blank. The 18 blanks are the margin of 15 and
  // the 3 that pad "300" to 6 columns.
  EXPECT_EQ(page[5],
            std::string(18, ' ') + "300 :       0" + std::string(18, ' ') + "   300E :       5");
  EXPECT_EQ(page[18],
            std::string(16, ' ') + "Total :       0" + std::string(20, ' ') + "Total :       5");
}

TEST(HourTable, WholePageInVisibleText) {
  const std::string rule = std::string(15, ' ') + std::string(53, '\xC4');
  // The ASCII form of the right half: seven blanks after the left value and one before the colon.
  const std::vector<std::string> rows = {
      "               12 AM -  1 AM :       0       12 PM -  1 PM :      12",
      "                1 AM -  2 AM :       1        1 PM -  2 PM :      13",
      "                2 AM -  3 AM :       2        2 PM -  3 PM :      14",
      "                3 AM -  4 AM :       3        3 PM -  4 PM :      15",
      "                4 AM -  5 AM :       4        4 PM -  5 PM :      16",
      "                5 AM -  6 AM :       5        5 PM -  6 PM :      17",
      "                6 AM -  7 AM :       6        6 PM -  7 PM :      18",
      "                7 AM -  8 AM :       7        7 PM -  8 PM :      19",
      "                8 AM -  9 AM :       8        8 PM -  9 PM :      20",
      "                9 AM - 10 AM :       9        9 PM - 10 PM :      21",
      "               10 AM - 11 AM :      10       10 PM - 11 PM :      22",
      "               11 AM - 12 PM :      11       11 PM - 12 AM :      23",
      "                       Total :      66               Total :     210"};
  std::vector<std::string> expected = {"@MOREON@@MORE@@CLS@",
                                       std::string(31, ' ') + "-= Users Logon Hours =-", "", rule};
  expected.insert(expected.end(), rows.begin(), rows.end() - 1);
  expected.push_back(rule);
  expected.push_back(rows.back());
  expected.push_back("");
  EXPECT_EQ(hourPage(Target::MainAscii, hourSample()), dosLines(expected));
}

TEST(HourTable, AnsiColourCodesAndRightCaption) {
  std::vector<std::string> page = lines(hourPage(Target::MainAnsi, hourSample()));
  // One line fewer than the speed page, because this table has no line of column captions.
  ASSERT_EQ(page.size(), 19u);
  EXPECT_EQ(page[1], kYellow + std::string(31, ' ') + "-= Users Logon Hours =-");
  EXPECT_EQ(page[3], std::string(15, ' ') + kCyan + std::string(53, '\xC4'));
  // The ANSI form has six blanks before the right-hand label and two before its colon, where the
  // ASCII page has seven and one.
  EXPECT_EQ(page[4], std::string(15, ' ') + kCyan + "12 AM -  1 AM :" + kRed + "       0" +
                         std::string(6, ' ') + kCyan + "12 PM -  1 PM  :" + kRed + "      12");
  EXPECT_EQ(page[15], std::string(15, ' ') + kCyan + "11 AM - 12 PM :" + kRed + "      11" +
                          std::string(6, ' ') + kCyan + "11 PM - 12 AM  :" + kRed + "      23");
  EXPECT_EQ(page[16], page[3]);
  // The totals line has a single blank before its right colon in ANSI too. Its 15 blanks are
  // chosen so that this colon still falls under those of the rows.
  EXPECT_EQ(page[17], std::string(23, ' ') + kCyan + "Total :" + kRed + "      66" +
                          std::string(15, ' ') + kCyan + "Total :" + kRed + "     210");
}

TEST(Tables, TotalOutOfRangeStopsTheRun) {
  std::array<Count, kSpeedRows> speeds{};
  // Entries 0 and 11 are the two ends of the left range. One maximum alone still fits a count, so
  // the exception also proves that both ends are summed.
  speeds[0] = speeds[11] = std::numeric_limits<Count>::max();
  EXPECT_THROW(speedPage(Target::MainAnsi, speeds), Failure);
  std::array<Count, kHours> hours{};
  // The same at the lower limit, with the two ends of the right range, 12 and 23; the left total
  // stays 0 and cannot be the cause.
  hours[12] = hours[23] = std::numeric_limits<Count>::min();
  EXPECT_THROW(hourPage(Target::MainAscii, hours), Failure);
}

}  // namespace
}  // namespace quorvale
