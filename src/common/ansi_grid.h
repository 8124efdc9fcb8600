// ANSI text drawn onto an 80-column screen of character cells.
//
// The bytes are read as the PC's ANSI driver and the usual ANSI-art
// renderers read them: a line feed goes to the start of the next row, a
// carriage return does nothing, a tab moves 8 columns on, Ctrl-Z (0x1A)
// ends the text, a character in the 80th column wraps to the next row, and
// of the escape sequences the select-graphic-rendition codes (colours,
// bold as bright, reverse) and the cursor moves (up, down, forward, back,
// position, save and restore) take effect; any other sequence is passed
// over. Blink selects nothing: the background stays one of the 8 dark
// colours. Every other byte is drawn as its glyph. A screen holds at most
// kAnsiMaxRows rows: what would be drawn below them is left out, so that no
// text (a cursor moved far down) can make the screen take much memory.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quorvale {

constexpr int kAnsiColumns = 80;
constexpr int kAnsiMaxRows = 10000;

// One character cell: a code page 437 byte and its colours (0-15 for the
// foreground, 0-7 for the background, in the PC's palette order).
struct AnsiCell {
  unsigned char glyph = ' ';
  unsigned char foreground = 7;
  unsigned char background = 0;
  bool drawn = false;  // a character was put here
};

using AnsiRow = std::array<AnsiCell, kAnsiColumns>;

// The graphic rendition in force: what the next character is drawn with.
// It carries over from one piece of text to the next, as on a terminal.
struct AnsiPen {
  unsigned char foreground = 7;  // 0-7 in the PC's palette order, brightened by `bold`
  unsigned char background = 0;
  bool bold = false;
  bool reverse = false;
};

// The rows of a screen, down to the last row in which a character was
// drawn (none when nothing was drawn).
struct AnsiGrid {
  std::vector<AnsiRow> rows;
};

// Draws `text` onto an empty screen starting at its top left corner with
// `pen`, which is left as the text leaves it.
AnsiGrid drawAnsi(std::string_view text, AnsiPen& pen);

// The grid as plain ANSI text that draws the same cells from a fresh
// screen: each cell's colours set by one select-graphic-rendition sequence
// where they change, a row of 80 cells left to wrap, every other row ended
// by CR LF, nothing after the last row. Cells never hold a byte that the
// ANSI driver acts on (line end, tab, escape, Ctrl-Z), so the text draws
// them all as glyphs.
std::string ansiText(const AnsiGrid& grid);

}  // namespace quorvale
