/*
 * Checks the exact text that the number, padding, upper-case and time formatters return, by
 * comparing literal inputs with literal results. The tests share no state, so their order does not
 * matter.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

TEST(FixedPoint, ExactHalvesRoundAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // Eighths and 2.5 are exact in binary, so these rows are true halves: 0.125 at two decimals must
  // give 0.13, where rounding half to even would give 0.12.
  const Case cases[] = {
      {0.125, 2, "0.13"},
      {0.625, 2, "0.63"},
      {0.375, 2, "0.38"},
      {-0.125, 2, "-0.13"},
      {2.5, 0, "3"},
      {0.5, 0, "1"},
      {1.0 / 8 * 100, 2, "12.50"},  // 1 minute over 8 calls, as a share
      {100.0 / 3, 2, "33.33"},
      {200.0 / 3, 2, "66.67"},
      {1.005, 2, "1.00"},  // 1.005 is stored just below the half
      {99.999, 2, "100.00"},
      {9.996, 2, "10.00"},
      {0, 2, "0.00"},
      {100, 2, "100.00"},
      {7.5, 2, "7.50"},
      {1e-9, 2, "0.00"},
      {123456.789, 1, "123456.8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixedPoint(c.value, c.decimals), c.text) << c.value;
  }
}

TEST(Text, RightAlignedNeverCuts) {
  EXPECT_EQ(rightAligned("JOHN DOE", 12), "    JOHN DOE");
  EXPECT_EQ(rightAligned("LONGERTHANTWELVE", 12), "LONGERTHANTWELVE");
  EXPECT_EQ(rightAligned("", 3), "   ");
  // Six characters in a width of 7 leave one space; the sign counts towards the width.
  EXPECT_EQ(decimalField(-32768, 7), " -32768");
  EXPECT_EQ(decimalField(5, 0), "5");
}

TEST(Text, AppendedDecimalFieldsAreDecimalFields) {
  const std::int64_t values[] = {0,     5,      -5,      9,          10,         -32768,
                                 32767, 123456, 1234567, 2147483647, -2147483648};
  for (std::int64_t value : values) {
    for (std::size_t width : {0u, 1u, 2u, 7u, 15u}) {
      // The leading "x" proves that earlier text is kept and not counted in the width: 5 in width
      // 2 must give "x 5".
      std::string out = "x";
      appendDecimalField(out, value, width);
      std::string expected = "x";
      expected += decimalField(value, width);
      EXPECT_EQ(out, expected) << value << " in " << width;
    }
  }
}

TEST(Text, UpperCaseTouchesOnlyAToZ) {
  EXPECT_EQ(upperCase("c:\\tribbs\\messt.bat"), "C:\\TRIBBS\\MESST.BAT");
  // The backquote and the brace are the ASCII neighbours of a and z, so a range one too wide fails
  // here.
  EXPECT_EQ(upperCase("\x84\xe1{}`~z"), "\x84\xe1{}`~Z");
}

TEST(Text, HoursAndMinutesHaveUnboundedHours) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "00:00"},   {45, "00:45"},    {59, "00:59"},  {125, "02:05"},
      {600, "10:00"}, {6000, "100:00"}, {-1, "00:0-1"},
  };
  for (const auto& [minutes, text] : cases) EXPECT_EQ(hoursAndMinutes(minutes), text) << minutes;
}

}  // namespace
}  // namespace quorvale
