/*
 * Checks the exact text the display functions send to the console by capturing it in a string. The
 * captured text carries no colours, so the choice of colour is checked through userColour instead.
 */
#include "callerlog/progress.h"

#include <gtest/gtest.h>

#include <string>

#include "common/console.h"

namespace quorvale {
namespace {

// Console output of `show` as it reaches a console that is not a terminal.
template <typename Show>
std::string captured(Show show) {
  std::string sink;
  console::captureInto(&sink);
  show();
  // Capturing has to end before `sink` is returned, as the console holds a pointer to it until
  // then.
  console::captureInto(nullptr);
  return sink;
}

// The second name is exactly 31 characters and gets no padding, while the first needs 31 - 8 = 23
// spaces. The third caller has an odd number, so its line stays open.
TEST(Progress, TwoUsersShareALineOf39CharactersEach) {
  std::string out = captured([] {
    reportUser("JOHN DOE", false, false, 1);
    reportUser("A VERY LONG NAME THAT HAS 30 CH", true, false, 2);
    reportUser("Invalid Logon", false, true, 3);
  });
  EXPECT_EQ(out, std::string(23, ' ') + "JOHN DOE       1" +
                     "A VERY LONG NAME THAT HAS 30 CH       2\n" + std::string(18, ' ') +
                     "Invalid Logon       3");
}

// The padding shrinks to nothing but no character is cut: 40 letters, the space, then eight digits
// in a field of seven.
TEST(Progress, ANameOrCountWiderThanItsColumnIsWrittenWhole) {
  std::string longName(40, 'N');
  EXPECT_EQ(captured([&] { reportUser(longName, false, false, 12345679); }),
            longName + " 12345679");
}

TEST(Progress, ALaterKindOfUserOverridesTheColourOfAnEarlierOne) {
  struct Case {
    const char* name;
    bool newUser;
    bool hidden;
    int colour;
  };
  const Case cases[] = {
      {"JOHN DOE", false, false, console::kWhite},
      {"JOHN DOE", true, false, console::kYellow},
      {"JOHN DOE", false, true, console::kLightBlue},
      {"JOHN DOE", true, true, console::kLightBlue},
      {"Invalid Logon", true, true, console::kLightRed},
      {"Invalid Logon", false, false, console::kLightRed},
      {"INVALID LOGON", false, false, console::kWhite},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(userColour(c.name, c.newUser, c.hidden), c.colour)
        << c.name << " new=" << c.newUser << " hidden=" << c.hidden;
  }
}

TEST(Progress, LegendWarningAndSummaryTexts) {
  EXPECT_EQ(captured([] { showLegend(); }),
            "          Normal User       New User        Hidden User     Invalid Logon\n\n");
  EXPECT_EQ(captured([] { warnLongName("Invalid Door Name:", "X\x01Y"); }),
            "\nInvalid Door Name:X?Y\n");
  // The rule is written as byte 196 and reaches the captured text as U+2500, just as the control
  // character in the door name above arrives as a question mark.
  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "\u2500";
  EXPECT_EQ(captured([] {
              showSummary(ProgressCounts{123, 45});
            }),
            "\n" + rule + "\n               Users Processed:     123" +
                "               New Users......:      45\n\n");
}

}  // namespace
}  // namespace quorvale
