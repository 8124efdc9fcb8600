/*
 * Checks the text of the report rows and the reading of the --since and unit words, using literal
 * rows and a fixed clock, so no history has to be opened.
 */
#include "history/history_report.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

TEST(HistoryReport, AlignedOnATerminalTabsOtherwise) {
  std::vector<HistoryLine> lines = {{"2027-01-02 04:00", {12, 1, 0, 30, 4, 125, 640}},
                                    {"before the history", {7, 0, 2, 3, 1, 0, 90}}};
  EXPECT_EQ(formatHistoryLines(lines, HistoryUnit::kNight, false),
            "night\tcalls\tnew users\tuploads\tdownloads\tmessages\tdoor minutes\tminutes online\n"
            "2027-01-02 04:00\t12\t1\t0\t30\t4\t125\t640\n"
            "before the history\t7\t0\t2\t3\t1\t0\t90\n");
  // The label "before the history" is 18 characters long, so "month" is followed by 13 blanks of
  // padding and then the two that separate columns.
  EXPECT_EQ(formatHistoryLines(lines, HistoryUnit::kMonth, true),
            "month               calls  new users  uploads  downloads  messages  door minutes  "
            "minutes online\n"
            "2027-01-02 04:00       12          1        0         30         4           125  "
            "           640\n"
            "before the history      7          0        2          3         1             0  "
            "            90\n");
  EXPECT_EQ(formatHistoryLines({}, HistoryUnit::kWeek, false),
            "week\tcalls\tnew users\tuploads\tdownloads\tmessages\tdoor minutes\tminutes online\n");
}

TEST(HistoryReport, SinceADateOrANumberOfDays) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // The zone is set to UTC first because parseSince() answers in local time. Seven days are 604800
  // seconds, which leads from 2026-01-02 to 2025-12-26 at the same hour.
  const std::time_t now = 1767326400;  // 2026-01-02 04:00:00 UTC
  EXPECT_EQ(parseSince("2025-12-24", now), "2025-12-24");
  EXPECT_EQ(parseSince("7d", now), "2025-12-26T04:00:00");
  EXPECT_EQ(parseSince("0d", now), "2026-01-02T04:00:00");
  // Each text breaks one part of the form: no number, no 'd', a sign, extra letters, month 13 or a
  // one-digit month.
  for (const char* bad : {"", "d", "7", "-1d", "7days", "2025-13-01", "2025-1-01", "x7d"}) {
    EXPECT_FALSE(parseSince(bad, now)) << bad;
  }
  EXPECT_EQ(parseHistoryUnit("week"), HistoryUnit::kWeek);
  EXPECT_FALSE(parseHistoryUnit("year"));
}

}  // namespace
}  // namespace quorvale
