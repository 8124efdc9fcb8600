/*
 * Checks the charts byte for byte against pages put together from their visible parts. chartPage
 * runs a page writer on a few chosen counters, and visiblePage wraps the expected rows in the
 * fixed lines around them. Most page checks use the ASCII target, where no colour codes get in the
 * way of columns; one test covers the ANSI codes. The bar lengths and captions are also tested
 * directly, so a failure there points to the rule and not to the page.
 */
#include "bulletin/bar_charts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "program_fixture.h"

namespace quorvale {
namespace {

using testing::dosLines;

// Spelled out here and not taken from colourCode, so that a changed code makes the ANSI test fail.
const std::string kYellow = "\x1b[1;33m";
const std::string kCyan = "\x1b[1;36m";
const std::string kWhite = "\x1b[1;37m";

// Kept as strings of their own: a hex escape takes in every hex digit after it, so text that
// starts with a digit or a letter from A to F must not follow in the same literal.
const std::string kAxisBar = "\xB3";
const std::string kTip = "\xDD";

std::string body(std::size_t cells) {
  return std::string(cells, '\xB1');
}

std::string rules(std::size_t n) {
  return std::string(n, '\xC4');
}

enum class Chart { Speed, Hour };

// `set` holds pairs of index and value, and all other counters stay 0. The order of the pairs does
// not matter, as the page lists its rows by index.
std::string chartPage(Chart chart, Target target, const std::vector<std::pair<int, Count>>& set) {
  BulletinText out = bulletinText(target);
  if (chart == Chart::Speed) {
    std::array<Count, kSpeedRows> counts{};
    for (auto [i, value] : set) counts[static_cast<std::size_t>(i)] = value;
    writeSpeedChartPage(out, counts);
  } else {
    std::array<Count, kHours> counts{};
    for (auto [i, value] : set) counts[static_cast<std::size_t>(i)] = value;
    writeHourChartPage(out, counts);
  }
  return out.bytes;
}

// The visible lines of a chart page around its bar rows.
std::string visiblePage(Chart chart, const std::vector<std::string>& rows) {
  std::vector<std::string> page;
  if (chart == Chart::Speed) {
    page = {"@MOREON@@MORE@@CLS@", std::string(28, ' ') + "-= Logon Baud Rates Chart =-", ""};
  } else {
    page = {"@MOREON@@MORE@@CLS@", std::string(27, ' ') + "-= User Logon Time Chart =-", ""};
  }
  page.insert(page.end(), rows.begin(), rows.end());
  // The caption width of the chart, which is also the indent of its axis line.
  std::size_t indent = chart == Chart::Speed ? 9 : 13;
  page.push_back(std::string(indent, ' ') + "\xC0" + rules(25) + "\xC1" + rules(23) + "\xD9");
  page.push_back(std::string(indent + 25, ' ') + "50 %" + std::string(19, ' ') + "100 %");
  page.push_back("");
  return dosLines(page);
}

TEST(BarCharts, BarLengthRule) {
  struct Case {
    double share;
    int length;
  };
  // The values sit on both sides of each step: 1.99 gives 0 and 2.0 gives 2; 53.99 halves to 26
  // and stays, while 54.0 halves to 27 and is raised to 28. The last two are shares outside 0 to
  // 100.
  static const Case cases[] = {{0.0, 0},    {1.5, 0},   {1.99, 0},  {2.0, 2},        {5.99, 2},
                               {6.0, 4},    {12.5, 6},  {25.0, 12}, {100.0 / 3, 16}, {50.0, 26},
                               {53.99, 26}, {54.0, 28}, {75.0, 38}, {98.5, 50},      {100.0, 50},
                               {-12.0, 0},  {250.0, 50}};
  for (const Case& c : cases) EXPECT_EQ(barLength(c.share), c.length) << "share " << c.share;
}

TEST(BarCharts, Captions) {
  // Rows 12 to 23 repeat the speeds of rows 0 to 11 with an E: row 7 is 16800 and row 19, twelve
  // further on, is 16800E.
  EXPECT_EQ(speedCaption(0), "     300 ");
  EXPECT_EQ(speedCaption(7), "   16800 ");
  EXPECT_EQ(speedCaption(12), "    300E ");
  EXPECT_EQ(speedCaption(19), "  16800E ");
  EXPECT_EQ(speedCaption(23), " 115200E ");
  EXPECT_EQ(hourCaption(0), " 12AM -  1AM ");
  EXPECT_EQ(hourCaption(9), "  9AM - 10AM ");
  EXPECT_EQ(hourCaption(10), " 10AM - 11AM ");
  EXPECT_EQ(hourCaption(11), " 11AM - 12PM ");
  // The last hour runs over midnight, so its end wraps to 12AM.
  EXPECT_EQ(hourCaption(23), " 11PM - 12AM ");
}

TEST(BarCharts, RowsForCountersThatAreNotZero) {
  struct Case {
    const char* what;
    Chart chart;
    std::vector<std::pair<int, Count>> counters;  // index, value; the rest are 0
    std::vector<std::string> rows;
  };
  // body() takes one cell less than barLength, because the tip is the last cell. For 7 of 8, 87.5
  // % halves to 43, is raised to 44 and leaves 43 body cells; for 1 of 8, 12.5 % gives 6 and
  // leaves 5. Below 2 % only the tip is left.
  const Case cases[] = {
      {"one counter",
       Chart::Speed,
       {{0, 7}},
       {"     300 " + kAxisBar + body(49) + kTip + "  100.00%"}},
      {"two equal counters",
       Chart::Hour,
       {{3, 1}, {15, 1}},
       {"  3AM -  4AM " + kAxisBar + body(25) + kTip + "  50.00%",
        "  3PM -  4PM " + kAxisBar + body(25) + kTip + "  50.00%"}},
      {"below 2 %",
       Chart::Speed,
       {{1, 3}, {2, 197}},
       {"    1200 " + kAxisBar + kTip + "  1.50%",
        "    2400 " + kAxisBar + body(49) + kTip + "  98.50%"}},
      {"an eighth",
       Chart::Hour,
       {{10, 1}, {0, 7}},
       {" 12AM -  1AM " + kAxisBar + body(43) + kTip + "  87.50%",
        " 10AM - 11AM " + kAxisBar + body(5) + kTip + "  12.50%"}},
      {"quarters",
       Chart::Speed,
       {{12, 1}, {4, 3}},
       {"    9600 " + kAxisBar + body(37) + kTip + "  75.00%",
        "    300E " + kAxisBar + body(11) + kTip + "  25.00%"}},
      {"thirds",
       Chart::Hour,
       {{23, 1}, {22, 2}},
       {" 10PM - 11PM " + kAxisBar + body(33) + kTip + "  66.67%",
        " 11PM - 12AM " + kAxisBar + body(15) + kTip + "  33.33%"}},
      {"error-corrected rows after the normal ones",
       Chart::Speed,
       {{19, 1}, {12, 2}, {7, 1}},
       {"   16800 " + kAxisBar + body(11) + kTip + "  25.00%",
        "    300E " + kAxisBar + body(25) + kTip + "  50.00%",
        "  16800E " + kAxisBar + body(11) + kTip + "  25.00%"}},
      {"all counters 0", Chart::Hour, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(chartPage(c.chart, Target::MainAscii, c.counters), visiblePage(c.chart, c.rows));
  }
}

// The tip of a full bar stands under the right end of the axis and the tip
// of a half bar under its tick, in both charts.
TEST(BarCharts, BarsEndUnderTheAxisMarks) {
  struct Case {
    Chart chart;
    std::vector<std::pair<int, Count>> counters;
    char mark;
    std::size_t column;  // counted from 1
  };
  // Column = caption width + 1 for the axis character + bar length: 9 + 1 + 50 = 60 and 9 + 1 + 26
  // = 36 for speeds, 13 + 1 + 50 = 64 and 13 + 1 + 26 = 40 for hours. Two equal counters give the
  // two half bars.
  const Case cases[] = {
      {Chart::Speed, {{5, 7}}, '\xD9', 60},
      {Chart::Speed, {{0, 1}, {23, 1}}, '\xC1', 36},
      {Chart::Hour, {{8, 4}}, '\xD9', 64},
      {Chart::Hour, {{0, 1}, {23, 1}}, '\xC1', 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    std::string page = chartPage(c.chart, Target::MainAscii, c.counters);
    std::vector<std::string> lines;
    // Splits the page at each CR LF; the page ends with one, so no text is left over after the
    // loop.
    for (std::size_t start = 0, end; (end = page.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      lines.push_back(page.substr(start, end - start));
    }
    const std::size_t rows = c.counters.size();
    // Six lines surround the rows: page break, title, blank line, axis, scale and blank line. The
    // first three come before the rows, so the axis is at index 3 + rows.
    ASSERT_EQ(lines.size(), 6 + rows);
    const std::string& axis = lines[3 + rows];
    // A mark that is not found gives npos, which wraps to 0 when 1 is added and so matches no
    // column.
    EXPECT_EQ(axis.find(c.mark) + 1, c.column);
    for (std::size_t r = 0; r < rows; ++r) EXPECT_EQ(lines[3 + r].find(kTip) + 1, c.column);
  }
}

TEST(BarCharts, AnsiColourCodes) {
  // The 1.50 % row has no body, so no white code stands between the axis and the yellow tip; the
  // longer row has one.
  EXPECT_EQ(
      chartPage(Chart::Speed, Target::MainAnsi, {{1, 3}, {2, 197}}),
      dosLines({"@MOREON@@MORE@@CLS@",
                kYellow + std::string(28, ' ') + "-= Logon Baud Rates Chart =-", "",
                kCyan + "    1200 " + kAxisBar + kYellow + kTip + kWhite + "  1.50%",
                kCyan + "    2400 " + kAxisBar + kWhite + body(49) + kYellow + kTip + kWhite +
                    "  98.50%",
                kCyan + std::string(9, ' ') + "\xC0" + rules(25) + "\xC1" + rules(23) + "\xD9",
                kCyan + std::string(34, ' ') + "50 %" + std::string(19, ' ') + "100 %", ""}));
  // With no counters set, the title, axis and scale are still written.
  EXPECT_EQ(
      chartPage(Chart::Hour, Target::MainAnsi, {}),
      dosLines({"@MOREON@@MORE@@CLS@",
                kYellow + std::string(27, ' ') + "-= User Logon Time Chart =-", "",
                kCyan + std::string(13, ' ') + "\xC0" + rules(25) + "\xC1" + rules(23) + "\xD9",
                kCyan + std::string(38, ' ') + "50 %" + std::string(19, ' ') + "100 %", ""}));
}

}  // namespace
}  // namespace quorvale
