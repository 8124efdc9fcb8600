/*
 * Draws short texts with libansilove and reads the picture's size back from the PNG header, then
 * checks that a text giving no picture ends in a Failure that starts with the caller's name.
 */
#include "publish/screen_png.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "common/failure.h"

namespace quorvale {
namespace {

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

TEST(ScreenPng, SixteenPixelsARowAcrossEightyCells) {
  // A line break at the end adds no row, while 100 characters wrap at column 80 into a second one.
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"a", 1},
      {"\x1b[1;36mname\r\n\x1b[1;31m   45\r\n", 2},
      {"\r\n\xDA\xC4\xBF\r\n\r\n", 2},
      {std::string(100, 'x'), 2},
  };
  for (const auto& [text, rows] : cases) {
    std::string png = screenPng(text, "test");
    // Signature (8), length (4) and type (4) put the width at offset 16 and the height at 20,
    // ending at 24.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(bigEndian(png, 16), static_cast<std::uint32_t>(kScreenPngWidth));
    EXPECT_EQ(bigEndian(png, 20), rows * kScreenPngRowHeight) << ::testing::PrintToString(text);
  }
}

TEST(ScreenPng, TextItCannotDrawStopsTheRun) {
  try {
    screenPng("", "site/bulletin-1.png");
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()).rfind("site/bulletin-1.png: cannot draw the screen: ", 0),
              0u)
        << failure.what();
  }
}

}  // namespace
}  // namespace quorvale
