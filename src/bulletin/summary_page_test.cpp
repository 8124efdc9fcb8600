/*
 * Builds statistics by hand, renders the page into a buffer and compares the resulting bytes, once
 * as a whole and otherwise line by line. The plain target pins wording, columns and figures, while
 * the colour target pins where the escape codes fall between them. Both come from the same writer,
 * so a change of layout usually has to be carried into several of these expectations.
 */
#include "bulletin/summary_page.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "common/failure.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

using testing::dosLines;

const std::string kCyan = "\x1b[1;36m";
const std::string kRed = "\x1b[1;31m";
const std::string kWhite = "\x1b[1;37m";

std::string summaryPage(Target target, const GeneralStats& stats) {
  BulletinText out = bulletinText(target);
  writeSummaryPage(out, stats);
  return out.bytes;
}

std::vector<std::string> lines(const std::string& bytes) {
  return testing::splitDosLines(bytes);
}

// Every counter n holds 10 n, except the logons and the two minute totals.
GeneralStats distinctCounters() {
  GeneralStats stats;
  // Different values per counter make a cell wired to the wrong counter visible in the expected
  // text.
  for (int n = 1; n <= kCounterCount; ++n) counter(stats, n) = 10 * n;
  // With 140 local logons this leaves 860 remote calls, so the averages become 123456 / 860 =
  // 143.55 and 54320 / 40 = 1358.00.
  counter(stats, kLogons) = 1000;
  counter(stats, kOnlineMinutesTotal) = 123456;
  counter(stats, kDoorMinutesTotal) = 54320;
  stats.firstDate = "12-01-96 08:15";
  // Shaped differently from the first one on purpose of the comparison: the page has to carry both
  // strings through unchanged.
  stats.lastDate = "12-31-1996 9:05";
  return stats;
}

// Compares the complete plain page, so spacing, row order and line ends count as much as the
// numbers.
TEST(SummaryPage, EveryCounterInItsRowAndColumns) {
  const std::string top = "\xDA" + std::string(76, '\xC4') + "\xBF";
  const std::string bottom = "\xC0" + std::string(76, '\xC4') + "\xD9";
  const std::string rule = "   " + std::string(72, '\xC4');
  const std::vector<std::string> rows = {
      "   Remote Calls..........:     860          New Users Added.......:      80",
      "   Uploads Completed.....:      20          Downloads Completed...:      30",
      "   Doors Used............:      40          Questionnaires Used...:      70",
      "   Bulletins Read........:      50          Messages Entered......:      60",
      "   Users Paged...........:     120          SysOp Entered CHATs...:     100",
      "   Total User Online(m):    123456          Aver. User Online(m):    143.55",
      "   Total Door Usage(m).:     54320          Aver. Door Usage(m).:   1358.00",
      "   Locked or Deleted User:     270          Incorrect Passwords...:      90",
      "   Bad Uploads...........:     260          Keyboard Time Outs....:     110",
      "   Drop Carriers.........:     130          Duplicated Messages...:     280",
      "   Sysop Sessions........:     140          Edits User Base.......:     150",
      "   Edits File Base.......:     160          Edits Message Base....:     170",
      "   Edits Events Base.....:     180          Viewed Caller Logs....:     190",
      "   Sorted File Lists.....:     200          Packed Users Base.....:     210",
      "   Moved Files...........:     220          Removed Files.........:     230"};
  std::vector<std::string> expected = {
      top, "             Log dated from   12-01-96 08:15 to 12-31-1996 9:05",
      "             " + std::string(50, '\xC4')};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    expected.push_back(rows[i]);
    // A rule follows the fifth, seventh and tenth rows, matching the rows flagged in the page's
    // table.
    if (i == 4 || i == 6 || i == 9) expected.push_back(rule);
  }
  expected.push_back(bottom);
  // Three heading lines, 15 rows, 3 rules and the bottom edge make 22.
  ASSERT_EQ(expected.size(), 22u);
  EXPECT_EQ(summaryPage(Target::MainAscii, distinctCounters()), dosLines(expected));
}

// Samples one line of each kind. The row cases show that the 7 blanks between cells stay under the
// red of the left value, with cyan starting only at the right cell.
TEST(SummaryPage, AnsiColourCodes) {
  std::vector<std::string> page = lines(summaryPage(Target::MainAnsi, distinctCounters()));
  ASSERT_EQ(page.size(), 22u);
  struct Case {
    std::size_t line;
    std::string bytes;
  };
  const Case cases[] = {
      {0, kWhite + "\xDA" + std::string(76, '\xC4') + "\xBF"},
      {1, std::string(13, ' ') + kCyan + "Log dated from   " + kRed + "12-01-96 08:15" + kCyan +
              " to " + kRed + "12-31-1996 9:05"},
      {2, std::string(13, ' ') + kWhite + std::string(50, '\xC4')},
      {3, kCyan + "   Remote Calls..........: " + kRed + "    860       " + kCyan +
              "   New Users Added.......: " + kRed + "     80"},
      {8, kWhite + "   " + std::string(72, '\xC4')},
      {9, kCyan + "   Total User Online(m): " + kRed + "   123456       " + kCyan +
              "   Aver. User Online(m): " + kRed + "   143.55"},
      {21, kWhite + "\xC0" + std::string(76, '\xC4') + "\xD9"},
  };
  for (const Case& c : cases) EXPECT_EQ(page[c.line], c.bytes) << "line " << c.line;
}

// An empty date leaves two colour codes side by side rather than dropping one. In plain text the 3
// blanks before the date and the one before "to" then meet as 4.
TEST(SummaryPage, EmptyDatesKeepTheirColourCodes) {
  GeneralStats stats;
  EXPECT_EQ(lines(summaryPage(Target::MainAnsi, stats))[1],
            std::string(13, ' ') + kCyan + "Log dated from   " + kRed + kCyan + " to " + kRed);
  EXPECT_EQ(lines(summaryPage(Target::MainAscii, stats))[1],
            std::string(13, ' ') + "Log dated from    to ");
}

// Covers the edges of the arithmetic: zero divisors, negative totals and more sessions than
// logons. 1 / 8 is exactly 0.125, so expecting 0.13 pins a tie being rounded up. In the case with
// -3 calls the count is shown as it is, while 9 / -3 appears as 0.00.
TEST(SummaryPage, RemoteCallsAndAverages) {
  struct Case {
    Count logons, sysopSessions, onlineMinutes, doorsUsed, doorMinutes;
    const char* remoteCalls;    // width 7
    const char* onlineAverage;  // width 9
    const char* doorAverage;
  };
  static const Case cases[] = {
      {9, 1, 1, 0, 0, "      8", "     0.13", "     0.00"},
      {3, 0, 100, 4, 10, "      3", "    33.33", "     2.50"},
      {3, 0, 200, 0, 30, "      3", "    66.67", "     0.00"},
      {2, 2, 50, 8, 1, "      0", "     0.00", "     0.13"},
      {3, 0, -5, 2, -4, "      3", "     0.00", "     0.00"},
      {0, 3, 9, 0, 0, "     -3", "     0.00", "     0.00"},
      {0, 0, 0, 0, 0, "      0", "     0.00", "     0.00"},
  };
  for (const Case& c : cases) {
    // Fresh statistics for each case keep counters from carrying over.
    GeneralStats stats;
    counter(stats, kLogons) = c.logons;
    counter(stats, kLocalLogons) = c.sysopSessions;
    counter(stats, kOnlineMinutesTotal) = c.onlineMinutes;
    counter(stats, kDoorsUsed) = c.doorsUsed;
    counter(stats, kDoorMinutesTotal) = c.doorMinutes;
    std::vector<std::string> page = lines(summaryPage(Target::MainAscii, stats));
    ASSERT_EQ(page.size(), 22u);
    SCOPED_TRACE(page[3] + "\n" + page[9] + "\n" + page[10]);
    // Column 27 follows 3 blanks and the 24-character label.
    EXPECT_EQ(page[3].substr(27, 7), c.remoteCalls);
    // Column 44 is the left cell of 34, the gap of 7 and the right cell's 3 blanks. Taking the
    // rest of the line also proves that nothing follows the value.
    EXPECT_EQ(page[9].substr(44), std::string("Aver. User Online(m): ") + c.onlineAverage);
    EXPECT_EQ(page[10].substr(44), std::string("Aver. Door Usage(m).: ") + c.doorAverage);
  }
}

// The lowest count less 1 is the nearest case that does not fit. The figures are asked for
// directly, since the failure arises before any page text.
TEST(SummaryPage, RemoteCallsOutOfRangeStopTheRun) {
  GeneralStats stats;
  counter(stats, kLogons) = std::numeric_limits<Count>::min();
  counter(stats, kLocalLogons) = 1;
  EXPECT_THROW(usageFigures(stats), Failure);
}

}  // namespace
}  // namespace quorvale
