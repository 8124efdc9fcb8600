#include "publish/screen_png.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "common/failure.h"

namespace quorvale {
namespace {

std::string failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "no failure";
}

// Every glyph a cell may hold in every colour pair, 80 cells a row.
std::string everyGlyphInEveryColour() {
  std::string text;
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      text += "\x1b[0;" + std::string(foreground >= 8 ? "1;" : "") +
              std::to_string(30 + foreground % 8) + ";" + std::to_string(40 + background) + "m";
      for (int g = 0; g < 256; ++g) {
        if (g != '\n' && g != '\r' && g != '\t' && g != 0x1A && g != 0x1B)
          text.push_back(static_cast<char>(g));
      }
    }
  }
  return text;
}

// A screen taller than a band of the picture, rows of all lengths.
std::string tallScreen() {
  std::string text;
  for (int r = 0; r < 75; ++r) {
    text += "\x1b[" + std::to_string(31 + r % 7) + "m" +
            std::string(static_cast<std::size_t>(r), '\xB1') + "\r\n";
  }
  return text + "last";
}

// The picture put together from the font is, pixel for pixel and chunk for
// chunk (but the image data's compression), the one libansilove draws of
// the same screen's ANSI text, on one job and on several.
TEST(ScreenPng, CellByCellAsLibansiloveDrawsTheScreen) {
  const std::string cases[] = {
      "a",
      "\x1b[1;36mname\r\n\x1b[1;31m   45\r\n",
      "\r\n\xDA\xC4\xBF\r\n\xB3\xDB\xB3\r\n\xC0\xC4\xD9\r\n\r\n",
      std::string(100, 'x'),
      std::string(80, '\xDC') + "\r\n\r\n\r\nafter empty rows",
      "\x1b[7mreverse\x1b[0m \x1b[5;44mblink\x1b[12Cfar\x1b[3;70Hplaced\x1b[1;1H\x01\x02\x7F",
      everyGlyphInEveryColour(),
      tallScreen(),
  };
  ScreenFont font = drawScreenFont();
  for (unsigned jobs : {1u, 4u}) {
    WorkPool pool(jobs);
    for (const std::string& text : cases) {
      AnsiPen pen;
      AnsiGrid grid = drawAnsi(text, pen);
      DecodedPng ours = decodePng(screenPng(grid, font, pool, "ours"), "ours");
      DecodedPng theirs = decodePng(ansiloveScreenPng(ansiText(grid), "theirs"), "theirs");
      SCOPED_TRACE(::testing::PrintToString(text.substr(0, 60)) + " on " + std::to_string(jobs));
      EXPECT_EQ(ours.width, static_cast<std::uint32_t>(kScreenPngWidth));
      EXPECT_EQ(ours.height, grid.rows.size() * kScreenPngRowHeight);
      EXPECT_EQ(ours.height, theirs.height);
      EXPECT_EQ(ours.headerTail, theirs.headerTail);
      EXPECT_EQ(ours.chunks, theirs.chunks);
      EXPECT_TRUE(ours.pixels == theirs.pixels);
    }
  }
}

TEST(ScreenPng, WhatCannotBeDrawnStopsTheRun) {
  WorkPool pool(1);
  ScreenFont font = drawScreenFont();
  EXPECT_EQ(failureOf([&] { screenPng(AnsiGrid{}, font, pool, "site/bulletin-1.png"); }),
            "site/bulletin-1.png: cannot draw an empty screen");
  EXPECT_EQ(failureOf([] {
              ansiloveScreenPng("", "site/bulletin-1.png");
            }).rfind("site/bulletin-1.png: cannot draw the screen: ", 0),
            0u);
}

TEST(ScreenPng, DamagedPicturesDoNotDecode) {
  WorkPool pool(1);
  AnsiPen pen;
  std::string png = screenPng(drawAnsi("text", pen), drawScreenFont(), pool, "p");
  std::string badCrc = png;
  badCrc[30] = static_cast<char>(badCrc[30] ^ 1);  // inside IHDR's CRC
  const std::pair<std::string, std::string> cases[] = {
      {"GIF89a", "no PNG signature"},
      {png.substr(0, png.size() - 20), "cut short"},
      {badCrc, "a chunk's CRC is wrong"},
  };
  for (const auto& [bytes, reason] : cases) {
    EXPECT_EQ(failureOf([&] { decodePng(bytes, "x.png"); }),
              "x.png: not a PNG picture of palette colours: " + reason);
  }
}

}  // namespace
}  // namespace quorvale
