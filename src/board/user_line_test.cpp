#include "board/user_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace quorvale {
namespace {

// A count and the text of its column: the widest counts that fit, the
// narrowest that do not, and the one-digit shortcut.
struct CountColumn {
  Count count;
  const char* text;
};

const CountColumn kCountColumns[] = {
    {0, "      0"},
    {9, "      9"},
    {10, "     10"},
    {-1, "     -1"},
    {999999, " 999999"},
    {1000000, " 1000000"},
    {-99999, " -99999"},
    {-100000, " -100000"},
    {2147483647, " 2147483647"},
    {-2147483647 - 1, " -2147483648"},
};

TEST(UserLine, EachCountHasItsColumnAndATooWideOneABlankOfItsOwn) {
  for (const CountColumn& c : kCountColumns) {
    std::array<char, kUserCountMost> buffer{};
    char* end = putUserCount(buffer.data(), c.count);
    EXPECT_EQ(std::string(buffer.data(), end), c.text) << c.count;
  }
}

TEST(UserLine, AWrittenLineReadsBackAsTheSameNumbers) {
  std::array<Count, kUserLineCounts> counts{};
  for (std::size_t k = 0; k < kUserLineCounts; ++k) {
    counts[k] = kCountColumns[k % std::size(kCountColumns)].count;
  }
  std::string name(kNameFieldWidth, ' ');
  putUserName(name.data(), "JOHN DOE");
  EXPECT_EQ(name, std::string(kNameFieldWidth - 8, ' ') + "JOHN DOE");

  std::string line;
  appendUserLine(line, name, counts);
  std::string nameField;
  std::array<Count, kUserLineCounts> read{};
  ASSERT_TRUE(parseUserLine(line, nameField, read));
  EXPECT_EQ(nameField, name);
  EXPECT_EQ(read, counts);
}

TEST(UserLine, ALineShortOfNumbersIsLeftToTheFieldByFieldReading) {
  std::string nameField;
  std::array<Count, kUserLineCounts> read{};
  std::string name(kNameFieldWidth, ' ');
  EXPECT_FALSE(parseUserLine(name + " 1 2 3", nameField, read));
  EXPECT_FALSE(parseUserLine(name + " 1 2 3 4 5 6 7 8 9 x", nameField, read));
  EXPECT_TRUE(parseUserLine(name + "\t1 2 3 4 5 6 7 8 9 10 rest", nameField, read));
  EXPECT_EQ(read[9], 10);
}

// Lines of the written width whose columns are read as they are laid out,
// or word by word when a column is laid out otherwise: both give the
// numbers of the words.
TEST(UserLine, ALineOfTheWrittenWidthReadsAsItsWords) {
  struct Case {
    const char* counts;  // the 70 characters after the name field
    bool parses;
    Count first;
    Count last;
  };
  const Case cases[] = {
      {"      1      2      3      4      5      6      7      8      9     10", true, 1, 10},
      {"     -1 999999      0      0      0      0      0      0      0    -42", true, -1, -42},
      {"     +1      0      0      0      0      0      0      0      0      0", true, 1, 0},
      {"\t    12      0      0      0      0      0      0      0      0      0", true, 12, 0},
      {"    1 2      0      0      0      0      0      0      0      0      0", true, 1, 0},
      {"      -      0      0      0      0      0      0      0      0      0", false, 0, 0},
      {"      1      0      0      0      0      0      0      0      0     1x", false, 0, 0},
  };
  std::string name(kNameFieldWidth, ' ');
  for (const Case& c : cases) {
    std::string line = name + c.counts;
    ASSERT_EQ(line.size(), kNameFieldWidth + kUserLineCounts * kUserCountWidth) << c.counts;
    std::string nameField;
    std::array<Count, kUserLineCounts> read{};
    ASSERT_EQ(parseUserLine(line, nameField, read), c.parses) << c.counts;
    if (!c.parses) continue;
    EXPECT_EQ(read[0], c.first) << c.counts;
    EXPECT_EQ(read[9], c.last) << c.counts;
  }
}

}  // namespace
}  // namespace quorvale
