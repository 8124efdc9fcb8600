#include "publish/bulletin_screens.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

// The drawn glyphs of a row of a screen (the first by default).
std::string firstRow(const AnsiGrid& screen, std::size_t row = 0) {
  std::string out;
  for (const AnsiCell& cell : screen.rows.at(row)) {
    if (cell.drawn) out.push_back(static_cast<char>(cell.glyph));
  }
  return out;
}

TEST(BulletinScreens, SplitAtClearScreenWithoutTheDisplayCodes) {
  const std::string bulletin =
      "\x1b[1;36m@CLS@\r\n"
      "\x1b[1;33m  Title@MORE@@MOREOFF@@CLS@\r\n"
      "\x1b[1;31mvalues\r\n"
      "@MOREON@@MORE@@CLS@\r\n"
      "@CLS@ @MOREON@\r\n"
      "list@MOREX@\r\n"
      "\x1a@CLS@after the end\r\n";
  std::vector<AnsiGrid> screens = bulletinScreens(bulletin);
  // The empty screen before the first "@CLS@" and the one between two
  // "@CLS@" lines are not kept.
  ASSERT_EQ(screens.size(), 3u);
  // The rest of the line after "@CLS@" (here only its line end) opens the
  // next screen, as the caller sees it.
  ASSERT_EQ(screens[0].rows.size(), 2u);
  EXPECT_EQ(firstRow(screens[0], 0), "");
  EXPECT_EQ(firstRow(screens[0], 1), "  Title");
  ASSERT_EQ(screens[1].rows.size(), 2u);
  EXPECT_EQ(firstRow(screens[1], 1), "values");
  EXPECT_EQ(firstRow(screens[2]), " ");
  EXPECT_EQ(firstRow(screens[2], 1), "list@MOREX@");
  // The colour in force at the end of a screen carries over to the next.
  EXPECT_EQ(screens[0].rows[1][2].foreground, 14);
  EXPECT_EQ(screens[2].rows[0][0].foreground, 12);
}

TEST(BulletinScreens, TextWithoutClearScreenIsOneScreen) {
  std::vector<AnsiGrid> screens = bulletinScreens("one\r\ntwo\r\n");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].rows.size(), 2u);
  EXPECT_TRUE(bulletinScreens("").empty());
  EXPECT_TRUE(bulletinScreens("@CLS@@MOREON@\r\n").empty());
}

}  // namespace
}  // namespace quorvale
