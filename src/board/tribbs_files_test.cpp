// The bulletin menu as the bulletins-read phase takes it.
#include "board/tribbs_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"

namespace quorvale {
namespace {

using testing::dosLines;

std::string spaces(std::size_t n) {
  return std::string(n, ' ');
}

// One menu and the names it must give; the title line is left out of `lines` because the test puts
// it in front.
struct MenuCase {
  const char* what;
  std::vector<std::string> lines;  // after the first line
  std::vector<std::string> names;  // of bulletins 1, 2, ...
};

TEST(BulletinMenu, NumbersEveryLineButTheFiller) {
  // This title has 60 characters. The second line of its case has a comma in column 46, past the
  // cut at 41, so both lines give the same name.
  const std::string sixty = "A long bulletin title that runs on past forty-one characters";
  // In the first case the 25 blanks use up no number, so News is bulletin 2, and the empty line
  // still takes number 3 with an empty name.
  const MenuCase cases[] = {
      {"the example menu", {"Rules,RULES", spaces(25), "News", ""}, {"Rules", "News", ""}},
      {"24 and 26 blanks take a number", {spaces(24), spaces(26)}, {spaces(24), spaces(26)}},
      {"only the first 41 characters count",
       {sixty, sixty.substr(0, 45) + ",X"},
       {sixty.substr(0, 41), sixty.substr(0, 41)}},
      {"the name stops at the first comma", {"Games,GAMES,2", ",EMPTY"}, {"Games", ""}},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.what);
    // readBulletinMenu skips this line; without it the first line of the case would be lost.
    std::vector<std::string> lines = {"Bulletin menu"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    TextReader menu = TextReader::fromBytes(dosLines(lines));
    EXPECT_EQ(readBulletinMenu(menu), c.names);
  }
}

TEST(BulletinMenu, NumbersAtMost99Bulletins) {
  std::vector<std::string> lines = {"Bulletin menu"};
  // Two lines more than the limit, so B99 as the last name shows that the first 99 are kept.
  for (int k = 1; k <= 101; ++k) lines.push_back(std::string("B").append(std::to_string(k)));
  TextReader menu = TextReader::fromBytes(dosLines(lines));
  std::vector<std::string> names = readBulletinMenu(menu);
  ASSERT_EQ(names.size(), 99u);
  EXPECT_EQ(names.back(), "B99");
}

}  // namespace
}  // namespace quorvale
