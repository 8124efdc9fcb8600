/*
 * Checks the store format from three sides: saved values come back equal and on their expected
 * lines, irregular text is read by fixed rules, and a missing store is created on disk.
 */
#include "callerlog/general_stats.h"

#include <gtest/gtest.h>

#include <string>

#include "common/console.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

std::string initialStore() {
  std::string bytes;
  for (int i = 0; i < 28; ++i) bytes += "0\r\n";
  bytes += "\r\n\r\n";
  for (int i = 0; i < 48; ++i) bytes += "0\r\n";
  return bytes;
}

TEST(GeneralStatsStore, ASavedStoreLoadsBackUnchanged) {
  GeneralStats stats;
  // Each counter gets a different value, so that two swapped ones would show.
  for (int n = 1; n <= kCounterCount; ++n) counter(stats, n) = n * 1000 - 3;
  counter(stats, kDoorMinutesTotal) = -32768;
  counter(stats, kOnlineMinutesTotal) = 2000000000;
  stats.firstDate = "01-15-95 13:45";
  stats.lastDate = "02-28-95 23:59.";
  for (int k = 0; k < kSpeedRows; ++k) stats.speedCounts[static_cast<std::size_t>(k)] = k * 7;
  for (int h = 0; h < kHours; ++h) stats.hourCounts[static_cast<std::size_t>(h)] = 100 - h;

  std::string bytes = formatStats(stats);
  TextReader reader = TextReader::fromBytes(bytes);
  GeneralStats back = parseStats(reader);
  EXPECT_EQ(back.counters, stats.counters);
  EXPECT_EQ(back.firstDate, stats.firstDate);
  EXPECT_EQ(back.lastDate, stats.lastDate);
  EXPECT_EQ(back.speedCounts, stats.speedCounts);
  EXPECT_EQ(back.hourCounts, stats.hourCounts);
  EXPECT_EQ(formatStats(back), bytes);

  // The 78 lines are 28 counters, 2 dates, 24 speeds and 24 hours. They are checked by position
  // because a wrong order shared by formatStats() and parseStats() would pass the round trip
  // above.
  std::string lines[78];
  std::size_t at = 0;
  for (std::string& line : lines) {
    std::size_t end = bytes.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    line = bytes.substr(at, end - at);
    at = end + 2;
  }
  EXPECT_EQ(at, bytes.size());
  EXPECT_EQ(lines[0], "997");
  EXPECT_EQ(lines[23], "2000000000");
  EXPECT_EQ(lines[24], "-32768");
  EXPECT_EQ(lines[28], "01-15-95 13:45");
  EXPECT_EQ(lines[29], "02-28-95 23:59.");
  // The speed counts start at index 30, so 32 is speed 2, with 2 * 7 = 14. The hours start at 54,
  // so 77 is hour 23, with 100 - 23 = 77.
  EXPECT_EQ(lines[32], "14");
  EXPECT_EQ(lines[77], "77");
}

TEST(GeneralStatsStore, DatesAreCutAndNumbersMissingAtTheEndReadAsZero) {
  std::string bytes = "5\r\n  6 junk\r\n7\r\n";
  for (int n = 4; n <= 28; ++n) bytes += "1\r\n";
  // The dates are cut to 14 and 15 characters, so the last one keeps its second colon. The blank
  // line after them is skipped in the search for a number, which makes 3 the first speed count.
  bytes += "01-15-95 13:45:59\r\n02-28-95 23:59:59\r\n\r\n3\r\n";
  TextReader reader = TextReader::fromBytes(bytes);
  GeneralStats stats = parseStats(reader);
  EXPECT_EQ(counter(stats, 1), 5);
  EXPECT_EQ(counter(stats, 2), 6);
  EXPECT_EQ(counter(stats, 3), 7);
  EXPECT_EQ(counter(stats, 28), 1);
  EXPECT_EQ(stats.firstDate, "01-15-95 13:45");
  EXPECT_EQ(stats.lastDate, "02-28-95 23:59:");
  EXPECT_EQ(stats.speedCounts[0], 3);
  EXPECT_EQ(stats.speedCounts[1], 0);
  EXPECT_EQ(stats.hourCounts[23], 0);
}

TEST(GeneralStatsStore, AMissingStoreIsCreatedAsTheInitialFile) {
  testing::TempDir dir;
  testing::ScopedCurrentDirectory here(dir.path());
  std::string out;
  console::captureInto(&out);
  GeneralStats stats = loadStats();
  // Capture ends before the checks, while the local string it writes into still exists.
  console::captureInto(nullptr);
  EXPECT_EQ(out, "Quorvale.DAT not found.   Creating new fil..\n");
  EXPECT_EQ(dir.read("Quorvale.Dat"), initialStore());
  EXPECT_EQ(formatStats(stats), initialStore());
}

}  // namespace
}  // namespace quorvale
