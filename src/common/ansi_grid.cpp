/*
 * Draws text with ANSI control sequences into a grid of coloured cells, and writes such a grid
 * back as text. drawAnsi walks the bytes: plain ones go to Drawing::put, control sequences to
 * Drawing::control, which moves the cursor or changes the pen. The pen belongs to the caller, so
 * its colours carry over from one text to the next, while cursor and grid start afresh. ansiText
 * emits a colour sequence only where the colours change.
 */
#include "common/ansi_grid.h"

#include <algorithm>
#include <string>

#include "common/text.h"

namespace quorvale {

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr int kTabWidth = 8;

// ANSI colour numbers (black, red, green, yellow, blue, magenta, cyan,
// white) in the PC's palette order (black, blue, green, cyan, red, ...).
static const unsigned char kPaletteOfAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Zero-based. The row may reach kAnsiMaxRows, one past the last that is kept, and a tab can take
// the column past the right edge.
struct Cursor {
  int row = 0;
  int column = 0;
};

// The numeric parameters of a control sequence ("1;36" -> {1, 36}); an
// empty parameter reads as 0.
std::vector<int> parameters(std::string_view text) {
  // Starts with one 0, so callers may read values[0] even for an empty sequence.
  std::vector<int> values(1, 0);
  for (char c : text) {
    if (c == ';') {
      values.push_back(0);
    } else if (c >= '0' && c <= '9') {
      // The cap keeps a long run of digits from overflowing int.
      values.back() = std::min(values.back() * 10 + (c - '0'), 9999);
    }
  }
  return values;
}

// Values apply from left to right: "0;1" ends bold, "1;0" ends plain. An empty list arrives as a
// single 0 and resets the pen.
void applyRendition(AnsiPen& pen, const std::vector<int>& values) {
  for (int value : values) {
    if (value == 0) {
      pen = AnsiPen{};
    } else if (value == 1) {
      pen.bold = true;
    } else if (value == 22) {
      pen.bold = false;
    } else if (value == 7) {
      pen.reverse = true;
    } else if (value == 27) {
      pen.reverse = false;
    } else if (value >= 30 && value <= 37) {
      // 31, ANSI red, gives index 1 and so palette colour 4.
      pen.foreground = kPaletteOfAnsiColour[value - 30];
    } else if (value == 39) {
      pen.foreground = 7;
    } else if (value >= 40 && value <= 47) {
      pen.background = kPaletteOfAnsiColour[value - 40];
    } else if (value == 49) {
      pen.background = 0;
    }
  }
}

// A count parameter of a cursor move: missing or 0 means 1.
int moveCount(const std::vector<int>& values) {
  return values[0] > 0 ? values[0] : 1;
}

struct Drawing {
  AnsiGrid grid;
  Cursor cursor;
  Cursor saved;
  AnsiPen& pen;

  void down(int count) { cursor.row = std::min(kAnsiMaxRows, cursor.row + count); }

  void put(unsigned char glyph) {
    // Past the right edge (after a tab) nothing shows until the next line.
    if (cursor.column >= kAnsiColumns) return;
    // Rows are made only when something is drawn, so cursor moves alone do not lengthen the grid.
    // Glyphs below the last row are dropped, yet the cursor still advances.
    if (cursor.row < kAnsiMaxRows) {
      while (grid.rows.size() <= static_cast<std::size_t>(cursor.row)) grid.rows.emplace_back();
      AnsiCell& cell = grid.rows[static_cast<std::size_t>(cursor.row)][cursor.column];
      unsigned char foreground = static_cast<unsigned char>(pen.foreground | (pen.bold ? 8 : 0));
      cell.glyph = glyph;
      cell.foreground = pen.reverse ? pen.background : foreground;
      // Bold adds 8 to the foreground, and the mask takes it off again for a background: bold
      // colour 4 is 12, but reversed it gives background 4.
      cell.background = pen.reverse ? static_cast<unsigned char>(foreground & 7) : pen.background;
      cell.drawn = true;
    }
    if (++cursor.column == kAnsiColumns) {
      cursor.column = 0;
      down(1);
    }
  }

  void control(char final, std::string_view text) {
    std::vector<int> values = parameters(text);
    switch (final) {
      case 'm':
        applyRendition(pen, values);
        break;
      case 'A':
        cursor.row = std::max(0, cursor.row - moveCount(values));
        break;
      case 'B':
        down(moveCount(values));
        break;
      case 'C':
        // Also brings a column that a tab took past the edge back to the last one.
        cursor.column = std::min(kAnsiColumns - 1, cursor.column + moveCount(values));
        break;
      case 'D':
        cursor.column = std::max(0, cursor.column - moveCount(values));
        break;
      case 'H':
      case 'f':
        // Positions count from 1, and missing or 0 means 1: "5;10H" goes to row 4, column 9, and a
        // bare "H" to the top left.
        cursor.row = std::clamp(values[0], 1, kAnsiMaxRows) - 1;
        cursor.column = std::clamp(values.size() > 1 ? values[1] : 1, 1, kAnsiColumns) - 1;
        break;
      case 's':
        saved = cursor;
        break;
      case 'u':
        // Without an earlier save this is the top left, where `saved` starts.
        cursor = saved;
        break;
      default:
        break;
    }
  }
};

}  // namespace

AnsiGrid drawAnsi(std::string_view text, AnsiPen& pen) {
  Drawing drawing{{}, {}, {}, pen};
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i++]);
    if (b == static_cast<unsigned char>(kCtrlZ)) break;
    if (b == '\r') continue;
    if (b == '\n') {
      drawing.down(1);
      drawing.cursor.column = 0;
    } else if (b == '\t') {
      // Moves on by a fixed 8 columns, not to the next multiple of 8; the limit keeps repeated
      // tabs from growing the column without end.
      drawing.cursor.column = std::min(drawing.cursor.column + kTabWidth, 2 * kAnsiColumns);
    } else if (b == kEscape) {
      // An escape without '[' is dropped alone, and the byte after it is handled as ordinary text.
      if (i >= text.size() || text[i] != '[') continue;
      std::size_t start = ++i;
      while (i < text.size() && (text[i] < 0x40 || text[i] > 0x7E)) ++i;
      // The text ended inside a sequence, so there is no final byte to act on.
      if (i >= text.size()) break;
      drawing.control(text[i], text.substr(start, i - start));
      ++i;
    } else {
      drawing.put(b);
    }
  }
  // The grid is a member, which a plain return would copy.
  return std::move(drawing.grid);
}

std::string ansiText(const AnsiGrid& grid) {
  auto ansiColour = [](unsigned char paletteColour) {
    for (char i = 0; i < 8; ++i) {
      if (kPaletteOfAnsiColour[static_cast<int>(i)] == paletteColour)
        return static_cast<char>('0' + i);
    }
    return '7';
  };
  std::string out;
  // No cell has colour -1, so the first one written always gets a colour sequence.
  int foreground = -1;
  int background = -1;
  for (std::size_t r = 0; r < grid.rows.size(); ++r) {
    const AnsiRow& row = grid.rows[r];
    int length = kAnsiColumns;
    while (length > 0 && !row[length - 1].drawn) --length;
    for (int c = 0; c < length; ++c) {
      const AnsiCell& cell = row[c];
      if (cell.foreground != foreground || cell.background != background) {
        foreground = cell.foreground;
        background = cell.background;
        // Begins with a reset so that bold from the cell before does not linger. Foreground 12 on
        // background 1 becomes "0;1;31;44".
        out += "\x1b[0";
        if (foreground >= 8) out += ";1";
        out += ";3";
        out += ansiColour(static_cast<unsigned char>(foreground & 7));
        out += ";4";
        out += ansiColour(cell.background);
        out += "m";
      }
      out.push_back(static_cast<char>(cell.glyph));
    }
    // A full row wraps by itself when drawn, as put does, so a line break there would add an empty
    // row.
    if (r + 1 < grid.rows.size() && length < kAnsiColumns) out += "\r\n";
  }
  return out;
}

}  // namespace quorvale
