// Pictures of bulletin screens, in libansilove's drawing.
//
// The IBM PC's 80x25 VGA font in 9-pixel-wide cells (720 pixels across, 16
// pixels a row), iCE colours off (blink is no bright background), 80
// columns, as libansilove draws them. libansilove draws a cell from its
// glyph and its two colours alone, so the export has it draw every glyph
// and every colour once (a ScreenFont) and puts each screen's picture
// together from those cells, row band by row band on the pool: pixel for
// pixel the picture libansilove draws of the screen's ANSI text, without
// its image of the whole screen in memory. The PNG keeps libansilove's
// header, palette and resolution chunks; its image data is compressed by
// zlib with run-length matches (Z_RLE), each band on its own and joined in
// order. The program uses libansilove for this alone.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ansi_grid.h"
#include "common/parallel.h"

namespace quorvale {

constexpr int kScreenPngWidth = 720;
constexpr int kScreenPngRowHeight = 16;
constexpr int kScreenCellWidth = 9;

// libansilove's cells: for each glyph its 16 rows of 9 pixels (the leftmost
// pixel as bit 8, a set bit drawn in the foreground colour), the palette
// index of each foreground (0-15) and background (0-7) colour and of a
// pixel where nothing is drawn, and the PNG's chunks as libansilove writes
// them for a screen (IHDR's fields after the height; the chunks between
// IHDR and the image data).
struct ScreenFont {
  std::array<std::array<std::uint16_t, kScreenPngRowHeight>, 256> glyphs{};
  std::array<unsigned char, 16> foreground{};
  std::array<unsigned char, 8> background{};
  unsigned char blank = 0;
  int bitDepth = 0;
  std::string headerTail;  // IHDR's bit depth, colour type, compression, filter, interlace
  std::string chunks;      // complete chunks (length, type, data, CRC)
};

// Has libansilove draw every glyph and colour once and reads them back. A
// libansilove that cannot be loaded, or that draws otherwise than cell by
// cell, stops the run: "cannot load ...", "libansilove: ...".
ScreenFont drawScreenFont();

// The PNG bytes of a screen's picture (the grid has at least one row; an
// empty one stops the run: "`name`: cannot draw an empty screen"). The
// bands are drawn and compressed side by side on `pool`.
std::string screenPng(const AnsiGrid& grid, const ScreenFont& font, WorkPool& pool,
                      const std::string& name);

// The PNG bytes of ANSI text (code page 437) as libansilove draws it on its
// own. A text it cannot draw stops the run: "`name`: cannot draw ...: reason".
std::string ansiloveScreenPng(std::string_view ansi, const std::string& name);

// A decoded PNG of palette colours: its size, each pixel's palette index
// row by row, its IHDR's fields after the height and the chunks between
// IHDR and the first image data. A PNG that is not one (or not of palette
// colours, or interlaced) stops the run: "`name`: ...".
struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<unsigned char> pixels;
  std::string headerTail;
  std::string chunks;
};
DecodedPng decodePng(std::string_view png, const std::string& name);

}  // namespace quorvale
