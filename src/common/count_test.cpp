/*
 * Checks parsing against a table of accepted and rejected texts, and checks that addition goes
 * past 16 bits but fails past 32.
 */
#include "common/count.h"

#include <gtest/gtest.h>

#include <limits>

#include "common/failure.h"

namespace quorvale {
namespace {

TEST(Count, ParsesOnlyWholeSignedDecimals) {
  struct Case {
    const char* text;
    std::optional<Count> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"13", 13},
      {"+7", 7},
      {"-45", -45},
      {"007", 7},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"1:", std::nullopt},
      {"3.", std::nullopt},
      {" 3", std::nullopt},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<Count>::min()},
      {"2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseCount(c.text), c.value) << c.text;
  // "1:" is rejected as a whole rather than read as 1, so the fallback gives 0.
  EXPECT_EQ(countOrZero("1:"), 0);
  EXPECT_EQ(countOrZero("23"), 23);
}

TEST(Count, AdditionPastThirtyTwoBitsStopsTheRun) {
  EXPECT_EQ(addCount(32767, 1, "logons"), 32768);  // no 16-bit wrap-around
  try {
    addCount(std::numeric_limits<Count>::max(), 1, "Remote Calls");
    // Reached only when addCount() returns instead of throwing.
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.exitCode, 2);
    // The message must carry the name given to the sum, not just report an overflow.
    EXPECT_NE(std::string(failure.what()).find("Remote Calls"), std::string::npos);
  }
}

}  // namespace
}  // namespace quorvale
