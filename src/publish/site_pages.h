// The HTML pages of the bulletins' web site.
//
// Each bulletin page shows the bulletin screen by screen: a <pre> of 80
// columns per screen on a black background, the 16 colours of the PC's
// palette as CSS classes ("f0" to "f15" for the text, "b0" to "b7" for the
// background), code page 437 shown as its Unicode glyphs, and beside it the
// screen's picture behind a toggle. A screen scales with the width of the
// window, so that its 80 columns fit a phone's. The front page
// (dashboard_page.h) shares the head of these pages. Every text taken from the board (the
// names of callers in the lists, the board's name) is escaped, so none of
// it can become markup. The pages are HTML5 with their style inside: no
// script, font or address outside the site.
#pragma once

#include <string>
#include <vector>

#include "common/ansi_grid.h"

namespace quorvale {

// What the index says about the board; every text in UTF-8.
struct BoardFacts {
  std::string name;     // configuration line 1
  std::string sysop;    // configuration line 2
  std::string written;  // when the main bulletin was written, "YYYY-MM-DDTHH:MM:SS"
  std::string made;     // when the pages were made, the same form
};

// One bulletin of the site.
struct SitePage {
  std::string title;     // "Top Uploader(s)"
  std::string name;      // the page's file stem in the site: "top-uploaders"
  std::string fileName;  // the bulletin's file as the board names it, UTF-8: "TOPUP.ANS"
  std::vector<AnsiGrid> screens;
};

// The file name in the site of a page's screen picture n (from 1).
std::string screenPictureName(const SitePage& page, std::size_t n);

// One screen as a <pre> element.
std::string screenMarkup(const AnsiGrid& grid);

// The whole page of a bulletin.
std::string bulletinPage(const BoardFacts& board, const SitePage& page);

// The start of a page of the site up to its <body> tag: the title, the
// viewport, the marker and the style sheet of every page followed by
// `extraStyle`.
std::string pageStart(const std::string& title, const std::string& extraStyle = "");

// The end of every page, after its </main>.
extern const char* const kPageEnd;

// "2026-12-24T06:44:13" as a <time> element showing "2026-12-24 06:44".
std::string timeMarkup(const std::string& when);

// The PC's 16 colours, in the order of their numbers: "#000000" ... "#ffffff".
extern const char* const kVgaPalette[16];

// The style rules ".PREFIX0{PROPERTY:#000000}" ... of the first `colours`
// colours of the palette, four to a line.
std::string paletteClasses(const char* prefix, const char* property, int colours);

// The marker that the pages carry, by which an earlier site is known as
// one of ours before it is replaced.
extern const char* const kSiteGeneratorMarker;

}  // namespace quorvale
