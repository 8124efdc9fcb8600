/*
 * Checks the store's layout in both directions, its handling of odd and shortened text, and its
 * creation on disk. Most tests work on bytes in memory through formatStats and parseStats; the
 * last one lets readStats create a real file in a temporary directory. Expected bytes and line
 * positions are spelled out by hand, because a round trip alone would also pass if writer and
 * reader shared the same wrong order.
 */
#include "board/general_stats.h"

#include <gtest/gtest.h>

#include <string>

#include "common/console.h"
#include "common/failure.h"
#include "fs/phase_context.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();
WorkPool onCaller(1);  // one job: everything on the calling thread
// Must stay below `stage` and `onCaller`: globals of one file are initialized in the order they
// are declared.
PhaseContext context{stage, onCaller};

// Uses plain numbers instead of the layout constants, so a changed constant fails the tests
// instead of moving the expectation along with it.
std::string initialStore() {
  std::string bytes;
  for (int i = 0; i < 28; ++i) bytes += "0\r\n";
  bytes += "\r\n\r\n";
  for (int i = 0; i < 48; ++i) bytes += "0\r\n";
  return bytes;
}

TEST(GeneralStatsStore, ASavedStoreLoadsBackUnchanged) {
  GeneralStats stats;
  // Each counter gets its own value, 997 for the first, so two swapped counters would show. The
  // two set next try a negative and a large value.
  for (int n = 1; n <= kCounterCount; ++n) counter(stats, n) = n * 1000 - 3;
  counter(stats, kDoorMinutesTotal) = -32768;
  counter(stats, kOnlineMinutesTotal) = 2000000000;
  // Exactly 14 characters, and the last date exactly 15, so neither is cut on the way back.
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

  // Splits the bytes without parseStats, to pin the line on which each field stands.
  std::string lines[78];
  std::size_t at = 0;
  for (std::string& line : lines) {
    std::size_t end = bytes.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    line = bytes.substr(at, end - at);
    at = end + 2;
  }
  // Nothing may follow the line end of the 78th line.
  EXPECT_EQ(at, bytes.size());
  EXPECT_EQ(lines[0], "997");
  EXPECT_EQ(lines[23], "2000000000");
  EXPECT_EQ(lines[24], "-32768");
  EXPECT_EQ(lines[28], "01-15-95 13:45");
  EXPECT_EQ(lines[29], "02-28-95 23:59.");
  EXPECT_EQ(lines[32], "14");
  EXPECT_EQ(lines[77], "77");
}

TEST(GeneralStatsStore, DatesAreCutAndTheRestOfANumberLineIsSkipped) {
  std::string bytes = "5\r\n  6 junk\r\n7\r\n";
  for (int n = 4; n <= 28; ++n) bytes += "1\r\n";
  // Both texts have 17 characters; the first keeps 14 and ends in "13:45", the second keeps 15 and
  // so still has the colon after "23:59".
  bytes += "01-15-95 13:45:59\r\n02-28-95 23:59:59\r\n";
  // Each line holds its own line number, so a value shows where it was read: the first speed row
  // is 31 and hour 23 is 78.
  for (int n = 31; n <= 78; ++n) bytes += std::to_string(n) + "\r\n";
  TextReader reader = TextReader::fromBytes(bytes);
  GeneralStats stats = parseStats(reader);
  EXPECT_EQ(counter(stats, 1), 5);
  EXPECT_EQ(counter(stats, 2), 6);
  EXPECT_EQ(counter(stats, 3), 7);
  EXPECT_EQ(counter(stats, 28), 1);
  EXPECT_EQ(stats.firstDate, "01-15-95 13:45");
  EXPECT_EQ(stats.lastDate, "02-28-95 23:59:");
  EXPECT_EQ(stats.speedCounts[0], 31);
  EXPECT_EQ(stats.hourCounts[23], 78);
}

// A store cut short anywhere stops the reading at the first line it lacks;
// an empty store is the empty totals.
TEST(GeneralStatsStore, AStoreCutShortIsRefusedAndAnEmptyOneReadsAsZero) {
  const std::string whole = initialStore();
  struct Case {
    std::size_t keep;  // bytes of the initial store kept
    const char* message;
  };
  const Case cases[] = {
      {3, "(text): line 2: the store ends after 1 of its 78 lines: the file is damaged"},
      {28 * 3, "(text): line 29: the store ends after 28 of its 78 lines: the file is damaged"},
      {28 * 3 + 2, "(text): line 30: the store ends after 29 of its 78 lines: the file is damaged"},
      {whole.size() - 3,
       "(text): line 78: the store ends after 77 of its 78 lines: the file is "
       "damaged"},
  };
  for (const Case& c : cases) {
    TextReader reader = TextReader::fromBytes(whole.substr(0, c.keep));
    try {
      parseStats(reader);
      // Reached only when parseStats returns instead of throwing.
      ADD_FAILURE() << c.keep;
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), c.message);
    }
  }
  // The last line without its line end, and a Ctrl-Z after it, still read whole.
  TextReader unended = TextReader::fromBytes(whole.substr(0, whole.size() - 2) + "\x1a");
  EXPECT_EQ(formatStats(parseStats(unended)), whole);
  TextReader empty = TextReader::fromBytes("\x1a", "(text)", TextSource::kOwnFile);
  EXPECT_EQ(formatStats(parseStats(empty)), whole);
}

TEST(GeneralStatsStore, AMissingStoreIsCreatedAsTheInitialFile) {
  testing::TempDir dir;
  testing::ScopedCurrentDirectory here(dir.path());
  std::string out;
  console::captureInto(&out);
  GeneralStats stats = readStats(context, DataRead::kOrCreate);
  // Capturing has to end before `out` goes out of scope, since the console was given its address.
  console::captureInto(nullptr);
  EXPECT_EQ(out, "Quorvale.DAT not found.   Creating new fil..\n");
  EXPECT_EQ(dir.read("Quorvale.Dat"), initialStore());
  EXPECT_EQ(formatStats(stats), initialStore());
}

}  // namespace
}  // namespace quorvale
