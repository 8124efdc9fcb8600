#include "common/console.h"

#include <gtest/gtest.h>

#include <string>

#include "common/cp437.h"

namespace quorvale {
namespace {

// What the console shows of `text`, byte by byte: printable ASCII as it is,
// control bytes and DEL as "?", bytes above 127 as their UTF-8 glyphs.
std::string shownByteByByte(const std::string& text) {
  std::string shown;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) {
      shown += '?';
    } else {
      appendCp437AsUtf8(shown, b);
    }
  }
  return shown;
}

TEST(Console, ShowsEveryByteAsItsGlyphOrAQuestionMark) {
  std::string captured;
  console::captureInto(&captured);
  std::string expected;
  // Texts of every length up to 70 with one byte that is not printable
  // ASCII at each position, so that runs of plain text end anywhere.
  const char special[] = {'\x00', '\x1b', '\x1f', '\x7f', '\x80', '\xc4', '\xff', '\t'};
  for (std::size_t length = 0; length <= 70; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(' ' + (i * 7 + at) % 95);
      if (at < length) text[at] = special[(length + at) % sizeof special];
      console::write(text);
      expected += shownByteByByte(text);
    }
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  console::write(all);
  expected += shownByteByByte(all);
  console::captureInto(nullptr);
  EXPECT_EQ(captured, expected);
}

// A warning is the console line and one standard-error line, shown alike;
// a quiet console drops the first and keeps the second; output held for a
// phase has both released in its order.
TEST(Console, WarningsAreAConsoleLineAndAStandardErrorLine) {
  std::string captured;
  std::string warnings;
  console::captureInto(&captured);
  console::captureWarningsInto(&warnings);
  console::write("before ");
  console::warn(
      "Invalid Door Name:\x1b[2J\xc4"
      "door");
  EXPECT_EQ(captured, "before Invalid Door Name:?[2J\u2500door\n");
  EXPECT_EQ(warnings, "quorvale: warning: Invalid Door Name:?[2J\u2500door\n");

  captured.clear();
  warnings.clear();
  console::Held held;
  console::write("a", &held);
  console::warn("held", &held);
  console::write("b", &held);
  EXPECT_EQ(captured, "");
  EXPECT_EQ(warnings, "");
  std::size_t done = 0;
  console::release(held, done, 1);
  EXPECT_EQ(captured, "aheld\nb");
  EXPECT_EQ(warnings, "quorvale: warning: held\n");
  console::captureWarningsInto(nullptr);
  console::captureInto(nullptr);
}

}  // namespace
}  // namespace quorvale
