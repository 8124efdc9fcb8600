/*
 * Runs matchDisplayCode over a table of texts and compares both the code found and its length,
 * with kNone and 0 expected where no code begins the text.
 */
#include "bulletin/display_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvale {
namespace {

TEST(DisplayCodes, RecognisesOnlyTheFourCodesAsWritten) {
  // In "@MORE@@CLS@" the length 6 covers the first code alone; what follows is not examined.
  const std::pair<std::string_view, DisplayCodeMatch> cases[] = {
      {"@CLS@ rest", {DisplayCode::kClearScreen, 5}},
      {"@MORE@@CLS@", {DisplayCode::kMore, 6}},
      {"@MOREON@@MORE@", {DisplayCode::kMoreOn, 8}},
      {"@MOREOFF@", {DisplayCode::kMoreOff, 9}},
      // Other codes of the board, other cases and a lone "@" are text.
      {"@USER@", {}},
      {"@cls@", {}},
      {"@MOREON", {}},
      {"@MOR", {}},
      {"@", {}},
      {"", {}},
      {" @CLS@", {}},
  };
  for (const auto& [text, expected] : cases) {
    DisplayCodeMatch match = matchDisplayCode(text);
    EXPECT_EQ(match.code, expected.code) << text;
    EXPECT_EQ(match.length, expected.length) << text;
  }
}

}  // namespace
}  // namespace quorvale
