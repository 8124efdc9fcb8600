// Fuzzes the web page of a bulletin: the input is a bulletin file's bytes,
// split into screens and written as markup. Whatever the bulletin holds,
// each screen must come out as a <pre> of at most 80 characters a row whose
// only markup is the colour spans, with no control character but the line
// breaks, so that no text of a bulletin can ever become markup; and the
// ANSI text that the screen's picture is drawn from must draw the same
// rows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "publish/bulletin_screens.h"
#include "publish/site_pages.h"

namespace {

using namespace quorvale;

void check(bool condition) {
  if (!condition) std::abort();
}

// The number of UTF-8 characters in text.
std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::regex kSpan("<span class=\"f([0-9]|1[0-5])( b[1-7])?\">|</span>");
  static const std::regex kReference("&(amp|lt|gt|quot|#39);");
  std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const AnsiGrid& grid : bulletinScreens(bytes)) {
    check(!grid.rows.empty() && grid.rows.size() <= kAnsiMaxRows);
    AnsiPen fresh;
    AnsiGrid redrawn = drawAnsi(ansiText(grid), fresh);
    check(redrawn.rows.size() == grid.rows.size());
    for (std::size_t r = 0; r < grid.rows.size(); ++r) {
      for (int c = 0; c < kAnsiColumns; ++c) {
        const AnsiCell& a = grid.rows[r][c];
        const AnsiCell& b = redrawn.rows[r][c];
        check(a.drawn ? b.drawn && a.glyph == b.glyph && a.foreground == b.foreground &&
                            a.background == b.background
                      : !b.drawn || (b.glyph == ' ' && b.background == 0));
      }
    }
    std::string markup = screenMarkup(grid);
    check(markup.starts_with("<pre>\n") && markup.ends_with("</pre>"));
    std::string text = std::regex_replace(markup.substr(6, markup.size() - 12), kSpan, "");
    check(text.find('&') == std::string::npos ||
          std::regex_replace(text, kReference, "").find('&') == std::string::npos);
    // A character reference shows one character.
    text = std::regex_replace(text, kReference, "&");
    std::size_t rows = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && text[i] != '\n') {
        unsigned char b = static_cast<unsigned char>(text[i]);
        check(b >= 32 && b != 127 && b != '<' && b != '>' && b != '"');
        continue;
      }
      check(characters(text.substr(start, i - start)) <= kAnsiColumns);
      if (i < text.size()) ++rows;
      start = i + 1;
    }
    check(rows == grid.rows.size());
  }
  return 0;
}
