#include "common/ansi_grid.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvale {
namespace {

// The glyphs of the drawn rows, a row a line, untouched cells as ".".
std::string picture(const AnsiGrid& grid) {
  std::string out;
  for (const AnsiRow& row : grid.rows) {
    std::string line;
    for (const AnsiCell& cell : row)
      line.push_back(cell.drawn ? static_cast<char>(cell.glyph) : '.');
    out += line.substr(0, line.find_last_not_of('.') + 1) + "|";
  }
  return out;
}

TEST(AnsiGrid, CursorRulesOfTheAnsiDriver) {
  const std::string x80(80, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {"ab\r\ncd", "ab|cd|"},
      {"ab\rc", "abc|"},              // a carriage return does nothing
      {"a\nb", "a|b|"},               // a line feed starts the next row
      {"\r\nab\r\n\r\n", "|ab|"},     // rows end at the last one drawn
      {"a\tb", "a........b|"},        // a tab moves 8 columns on
      {x80, x80 + "|"},               // the 80th column wraps, but an empty row is not drawn
      {x80 + "\r\ny", x80 + "||y|"},  // ... and the line feed then starts another
      {"ab\x1a"
       "cd",
       "ab|"},                                 // Ctrl-Z ends the text
      {"a\x1b[3Cb\x1b[2Dc", "a..cb|"},         // forward and back
      {"a\r\nb\x1b[1Ac", "ac|b|"},             // up
      {"\x1b[2;3Ha\x1b[Hb", "b|..a|"},         // position, 1-based, default the home
      {"a\x1b[s\r\nbc\x1b[ud", "ad|bc|"},      // save and restore
      {"a\x1bXb\x1b[2Jc\x1b[?7hd", "aXbcd|"},  // other sequences are passed over
      {"", ""},
      {"\x1b[1;36m\r\n", ""},
  };
  for (const auto& [text, expected] : cases) {
    AnsiPen pen;
    EXPECT_EQ(picture(drawAnsi(text, pen)), expected) << ::testing::PrintToString(text);
  }
}

TEST(AnsiGrid, NoMoreThanTheRowLimit) {
  const std::size_t limit = kAnsiMaxRows;
  AnsiPen pen;
  AnsiGrid moved = drawAnsi("a\x1b[9999B\x1b[9999Bb\x1b[99999;1Hc\nd\ne", pen);
  ASSERT_EQ(moved.rows.size(), limit);
  EXPECT_EQ(moved.rows[0][0].glyph, 'a');
  EXPECT_EQ(moved.rows[limit - 2][0].glyph, 'c');  // row 9999, the largest parameter
  EXPECT_EQ(moved.rows[limit - 1][0].glyph, 'd');
  std::string lines;
  for (std::size_t i = 0; i < limit + 5; ++i) lines += "d\r\n";
  EXPECT_EQ(drawAnsi(lines, pen).rows.size(), limit);
}

TEST(AnsiGrid, RenditionInThePaletteOrder) {
  struct Case {
    std::string text;
    int foreground;
    int background;
  };
  const Case cases[] = {
      {"a", 7, 0},
      {"\x1b[1;36ma", 11, 0},    // bright cyan
      {"\x1b[1;31ma", 12, 0},    // bright red
      {"\x1b[33ma", 6, 0},       // brown
      {"\x1b[34;41ma", 1, 4},    // blue on red
      {"\x1b[1;5;44ma", 15, 1},  // blink brightens no background
      {"\x1b[1;36;7ma", 0, 3},   // reverse: the dark form of the colour behind
      {"\x1b[1;31m\x1b[0ma", 7, 0},
      {"\x1b[1;31m\x1b[ma", 7, 0},
      {"\x1b[1;31;22ma", 4, 0},
  };
  for (const Case& c : cases) {
    AnsiPen pen;
    AnsiGrid grid = drawAnsi(c.text, pen);
    ASSERT_EQ(grid.rows.size(), 1u) << ::testing::PrintToString(c.text);
    EXPECT_EQ(grid.rows[0][0].foreground, c.foreground) << ::testing::PrintToString(c.text);
    EXPECT_EQ(grid.rows[0][0].background, c.background) << ::testing::PrintToString(c.text);
  }
}

TEST(AnsiGrid, PenCarriesOverToTheNextText) {
  AnsiPen pen;
  drawAnsi("\x1b[1;36mname", pen);
  EXPECT_EQ(drawAnsi("b", pen).rows[0][0].foreground, 11);
}

// What a cell shows: its glyph and colours (an untouched cell is a blank).
std::vector<std::string> shown(const AnsiGrid& grid) {
  std::vector<std::string> rows;
  for (const AnsiRow& row : grid.rows) {
    std::string text;
    for (const AnsiCell& cell : row) {
      text += static_cast<char>(cell.drawn ? cell.glyph : ' ');
      text += static_cast<char>('a' + (cell.drawn ? cell.foreground : 7));
      text += static_cast<char>('a' + cell.background);
    }
    rows.push_back(text);
  }
  return rows;
}

TEST(AnsiGrid, AnsiTextDrawsTheSameCells) {
  const std::string x80(80, 'x');
  const std::string cases[] = {
      "\x1b[1;36mname\x1b[1;31m   45\r\n\r\n\x1b[0;7mrev\x1b[0;34;43m\xDA\xC4\x01",
      "\r\n" + x80 + "\r\n\r\n" + x80 + x80 + "y",
      "\x1b[5;5Hz\x1b[1;1Ha\tb\x1b[2;50H\x1b[1;35mq",
  };
  for (const std::string& text : cases) {
    AnsiPen pen;
    AnsiGrid grid = drawAnsi(text, pen);
    std::string ansi = ansiText(grid);
    AnsiPen fresh;
    EXPECT_EQ(shown(drawAnsi(ansi, fresh)), shown(grid)) << ::testing::PrintToString(text);
  }
  AnsiPen pen;
  EXPECT_EQ(ansiText(drawAnsi("\x1b[1;36mab\x1b[1;36mc\r\n\x1b[44md", pen)),
            "\x1b[0;1;36;40mabc\r\n\x1b[0;1;36;44md");
}

}  // namespace
}  // namespace quorvale
