/*
 * Pins sample conversions and checks the glyph form of every byte value.
 */
#include "common/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvale {
namespace {

TEST(Cp437, BoxAndBlockGlyphsOfTheBulletins) {
  EXPECT_EQ(cp437ToUtf8("\xDA\xC4\xBF\xC0\xC1\xD9\xB3\xB1\xDD"), "┌─┐└┴┘│▒▌");
  EXPECT_EQ(cp437GlyphsToUtf8("\xDA\xC4\xBF A"), "┌─┐ A");
}

TEST(Cp437, ControlBytesShownAsTheirPictures) {
  // The explicit length is needed because the text begins with a zero byte, which would otherwise
  // end it at once.
  EXPECT_EQ(cp437GlyphsToUtf8(std::string("\x00\x01\x1b\x7f", 4)), " ☺←⌂");
  // No byte gives a control character.
  for (int b = 0; b < 256; ++b) {
    std::string out;
    appendCp437GlyphAsUtf8(out, static_cast<unsigned char>(b));
    ASSERT_FALSE(out.empty());
    for (char c : out) {
      unsigned char u = static_cast<unsigned char>(c);
      // Testing single bytes works because each byte of a multi-byte UTF-8 sequence is 0x80 or
      // higher.
      EXPECT_FALSE(u < 32 || u == 127) << "byte " << b;
    }
  }
}

}  // namespace
}  // namespace quorvale
