// The field writers against the plain forms of text.h, and the tokeniser of
// "an integer after blanks".
#include "common/text_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "common/text.h"

namespace quorvale {
namespace {

// The 32 bytes hold the widest field tried here, 12 columns. The string runs from the buffer's
// start to the returned end, so a wrong end shows up as a wrong length.
std::string putCount(Count value, std::size_t width) {
  char buffer[32];
  return std::string(buffer, putRightAlignedCount(buffer, value, width));
}

TEST(TextFields, CountsAreTheDecimalFieldsOfText) {
  // The one-digit shortcut and the conversion give the plain form's bytes.
  const Count values[] = {0, 1, 9, 10, -1, -9, 12345, 2147483647, -2147483647 - 1};
  // Width 0 sends even 0 to 9 through the conversion, since the one-digit shortcut needs a column;
  // 9, 10 and -1 lie at the edges of its range.
  for (Count value : values) {
    for (std::size_t width : {0u, 1u, 2u, 5u, 9u, 12u}) {
      EXPECT_EQ(putCount(value, width), decimalField(value, width)) << value << " in " << width;
    }
  }
  char buffer[32];
  EXPECT_EQ(std::string(buffer, putRightAligned(buffer, "AVERYLONGNAME", 4)), "AVERYLONGNAME");
  EXPECT_EQ(std::string(buffer, putRightAligned(buffer, "", 3)), "   ");
}

TEST(TextFields, IntegerAfterBlanksReadsOneWordAtATime) {
  struct Case {
    const char* line;
    std::size_t from;
    const char* word;
    std::optional<Count> value;
    std::size_t after;
  };
  // The first two cases walk one line: the word "7" leaves the position at 3, where the next read
  // begins. A word that is no Count is still returned and passed over.
  const Case cases[] = {
      {"  7 8", 0, "7", 7, 3},
      {"  7 8", 3, "8", 8, 5},
      {"\t-12\tx", 0, "-12", -12, 4},
      {"+5", 0, "+5", 5, 2},
      {"12x 3", 0, "12x", std::nullopt, 3},
      {"2147483648", 0, "2147483648", std::nullopt, 10},
      {"   ", 0, "", std::nullopt, 3},
      {"", 0, "", std::nullopt, 0},
      {"NAME  42", 4, "42", 42, 8},
  };
  for (const Case& c : cases) {
    std::size_t pos = c.from;
    IntegerWord number = integerAfterBlanks(c.line, pos);
    EXPECT_EQ(number.word, c.word) << c.line;
    EXPECT_EQ(number.value, c.value) << c.line;
    EXPECT_EQ(pos, c.after) << c.line;
  }
}

}  // namespace
}  // namespace quorvale
