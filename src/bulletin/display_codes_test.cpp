#include "bulletin/display_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvale {
namespace {

TEST(DisplayCodes, RecognisesOnlyTheFourCodesAsWritten) {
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

TEST(DisplayCodes, ScreensEndAtEachClearScreen) {
  const std::pair<std::string_view, std::vector<std::string_view>> cases[] = {
      {"", {""}},
      {"no codes", {"no codes"}},
      {"\x1b[1;36m@CLS@\r\ntitle\r\n@MORE@@MOREOFF@@CLS@\r\nsummary",
       {"\x1b[1;36m", "\r\ntitle\r\n@MORE@@MOREOFF@", "\r\nsummary"}},
      {"@CLS@@CLS@", {"", "", ""}},
      {"a@@CLS@b@USER@", {"a@", "b@USER@"}},
  };
  for (const auto& [bulletin, screens] : cases) {
    EXPECT_EQ(splitScreens(bulletin), screens) << bulletin;
  }
}

TEST(DisplayCodes, TextWithoutTheCodes) {
  EXPECT_EQ(withoutDisplayCodes("@MOREON@@MORE@@CLS@\r\n  -= Top =-@USER@ a@b"),
            "\r\n  -= Top =-@USER@ a@b");
  EXPECT_EQ(withoutDisplayCodes("@CLS@ @MOREON@"), " ");
}

}  // namespace
}  // namespace quorvale
