/*
 * Checks how far a caller log counts as complete: a call closed by its logoff line or by a
 * following separator belongs to the region, while a call still open, or a line cut short, stays
 * outside it. The first test gives regionInTail whole logs and continued pieces, the second gives
 * it tails that start past the region's beginning, and the third runs findLogRegion over a log of
 * more than 300 KiB. Expected offsets count from the start of the log, not of the tail.
 */
#include "callerlog/log_region.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quorvale {
namespace {

const std::string kSep = std::string(40, '*') + "\r\n";
const std::string kOn = "JOHN DOE logged on at 01-15-95 08:05 at 2400 baud on Node 1.\r\n";
const std::string kDoor = "Executed door: LORD at 08:10.\r\n";
const std::string kOff = "JOHN DOE logged off at 01-15-95 08:40.\r\n";
// The logoff line makes this a finished call; cases that need an open call use kOn without kOff.
const std::string kCall = kOn + kDoor + kOff;

// Where the region of a whole log ends, read from its start.
TEST(LogRegion, EndsAtACompleteLineAndLetsAnUnendedLastCallWait) {
  struct Case {
    const char* what;
    std::string log;
    bool preamble;
    // Expected end as a byte offset. In the lone-CR case, 2 for the first line, 41 for the
    // separator with its CR and 16 for the logoff line with its CR give 59.
    std::uint64_t end;
    bool atCtrlZ = false;
  };
  // A preamble, a separator and one finished call, so head.size() is where the region ends when
  // the text after it is incomplete.
  const std::string head = "TriBBS caller log\r\n" + kSep + kCall;
  const Case cases[] = {
      {"an empty log", "", true, 0},
      {"calls with the separator before", head + kSep + kCall, true, (head + kSep + kCall).size()},
      {"calls with the separator after", head + kSep, true, (head + kSep).size()},
      {"a last call not ended", head + kSep + kOn + kDoor, true, head.size()},
      {"a last call ended by its logoff", head + kSep + kOff, true, (head + kSep + kOff).size()},
      {"a last line cut short", head + kSep + kOn + "Downl", true, head.size()},
      {"a last line of a call that ended, cut short", head + "Downl", true, head.size()},
      {"a CR whose LF may follow", head + kSep.substr(0, 41), true, head.size()},
      {"lines ended by LF", "x\n" + std::string(40, '*') + "\nA logged on\n", true, 2},
      {"lines ended by a lone CR", "x\r" + std::string(40, '*') + "\rA logged off at\rB", true,
       2 + 41 + 16},
      {"\"logged off\" as the first words closes nothing", head + kSep + "logged off at 08:40\r\n",
       true, head.size()},
      {"only a preamble", "TriBBS caller log\r\nJOHN DOE log", true, 19},
      {"a Ctrl-Z ends the region", head + "\x1a" + kSep + kOn, true, head.size(), true},
      {"a Ctrl-Z as the last byte", head + "\x1a", true, head.size(), true},
      {"a continued log: a call not ended", kOn + kDoor, false, 0},
      {"a continued log: a call ended", kOn + kOff, false, (kOn + kOff).size()},
      {"a continued log: the separator first", kSep + kOn, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<LogRegion> region = regionInTail(c.log, 0, RegionStart{0, c.preamble});
    // Leaves the test on an empty optional, before the dereferences below.
    ASSERT_TRUE(region);
    EXPECT_EQ(region->begin, 0u);
    EXPECT_EQ(region->end, c.end);
    EXPECT_EQ(region->atCtrlZ, c.atCtrlZ);
    EXPECT_EQ(region->preamble, c.preamble);
  }
}

TEST(LogRegion, ATailThatBeginsInsideTheLogNeedsItsLastSeparator) {
  const std::uint64_t start = 1000;
  // The first line of the tail may be cut: a separator there is not seen.
  EXPECT_FALSE(regionInTail(kSep.substr(5) + kOn, start + 10, RegionStart{start, false}));
  // Without a separator the tail cannot show where its open call began, so no region is expected.
  EXPECT_FALSE(regionInTail("on\r\n" + kOn + kDoor, start + 10, RegionStart{start, false}));
  std::optional<LogRegion> region =
      regionInTail("xx\r\n" + kSep + kOn, start + 10, RegionStart{start, false});
  ASSERT_TRUE(region);
  EXPECT_EQ(region->begin, start);
  // The open call starts at its separator: 1000 + 10 bytes before the tail + 4 for the first line
  // = 1014.
  EXPECT_EQ(region->end, start + 10 + 4);
  // The tail from where the region begins: no separator is needed.
  region = regionInTail(kOn + kOff, start, RegionStart{start, false});
  ASSERT_TRUE(region);
  EXPECT_EQ(region->end, start + (kOn + kOff).size());
}

TEST(LogRegion, FindsTheLastSeparatorFarBeforeTheEnd) {
  // One long call still going on, its separator 300 KiB before the end.
  std::string log = "TriBBS caller log\r\n" + kSep + kCall;
  // Taken before the next separator is added: the region must stop here however many door lines
  // follow.
  const std::uint64_t waiting = log.size();
  log += kSep + kOn;
  while (log.size() < waiting + (300u << 10)) log += kDoor;
  TextReader reader = TextReader::fromBytes(log);
  LogRegion region = findLogRegion(reader, RegionStart{});
  EXPECT_EQ(region.end, waiting);
  EXPECT_FALSE(region.atCtrlZ);
  // The logoff closes the long call; the 9 characters after it have no line end, so the region
  // stops just before them.
  log += kOff + "half a li";
  region = findLogRegion(TextReader::fromBytes(log), RegionStart{});
  EXPECT_EQ(region.end, log.size() - 9);
  // A region that begins where the log ends is empty.
  region = findLogRegion(TextReader::fromBytes(log), RegionStart{log.size(), false});
  EXPECT_EQ(region.begin, log.size());
  EXPECT_EQ(region.end, log.size());
}

}  // namespace
}  // namespace quorvale
