/*
 * Turns the parsed screens of a bulletin into the text of an HTML page. bulletinPage puts the page
 * together: pageStart writes the head with the style sheet, screenMarkup writes each screen
 * through appendRow, and kPageEnd closes the document. The functions only return or extend strings
 * and share nothing but constants. The class names that appendRow writes must match the rules that
 * styleSheet gets from paletteClasses, or the cells lose their colours.
 */
#include "publish/site_pages.h"

#include "common/cp437.h"
#include "common/html.h"

namespace quorvale {

const char* const kSiteGeneratorMarker = "<meta name=\"generator\" content=\"quorvale\">";

const char* const kVgaPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

const char* const kPageEnd = "</body>\n</html>\n";

namespace {

// A screen's 80 columns (48.2 em of a monospace font) and its padding fit
// the window less the page's margins: the font is 16 pixels at most and
// smaller in a narrower window.
std::string styleSheet() {
  // With a root font of 16 pixels, 2.5rem is 40 pixels: a window of 840 pixels gives (840 - 40) /
  // 50 = 16, the cap, and one of 440 pixels gives 8.
  std::string css =
      "body{background:#000;color:#aaa;font-family:monospace;margin:1em}\n"
      "@media (max-width:600px){body{margin:0.5em}}\n"
      "a{color:#55ffff}\n"
      "h1,h2{font-size:1.2em}\n"
      ".screen{display:flex;flex-wrap:wrap;align-items:flex-start;gap:1em;margin:0 0 1.5em}\n"
      ".screen>*{min-width:0;max-width:100%}\n"
      "pre{width:80ch;margin:0;padding:0.5em;background:#000;border:1px solid #333;"
      "font-size:min(16px,calc((100vw - 2.5rem) / 50));line-height:1.15;white-space:pre;"
      "overflow-x:auto}\n"
      "img{max-width:100%;height:auto;display:block}\n"
      "summary{cursor:pointer;color:#55ffff}\n";
  css += paletteClasses("f", "color", 16);
  css += paletteClasses("b", "background", 8);
  return css + "\n";
}

// A cell's colours as it is shown: a blank on the black background looks
// the same in any text colour, so it takes the colours of the run it is in.
bool looksAlike(const AnsiCell& cell, unsigned char foreground, unsigned char background) {
  // The background must match even for a blank, which shows it: a blank on colour 7 never joins a
  // run on black.
  if (cell.background != background) return false;
  return cell.foreground == foreground || (cell.glyph == ' ' && background == 0);
}

void appendRow(std::string& out, const AnsiRow& row) {
  // Only blanks on black are cut from the end, as a coloured background stays visible. A row of
  // nothing else gets no span at all.
  int length = kAnsiColumns;
  while (length > 0 && row[length - 1].glyph == ' ' && row[length - 1].background == 0) --length;
  int i = 0;
  while (i < length) {
    unsigned char foreground = row[i].foreground;
    unsigned char background = row[i].background;
    out += "<span class=\"f" + std::to_string(foreground);
    if (background != 0) out += " b" + std::to_string(background);
    out += "\">";
    std::string text;
    // The run's colours come from the cell at i, so the first comparison holds and each run takes
    // at least one cell.
    for (; i < length && looksAlike(row[i], foreground, background); ++i) {
      appendCp437GlyphAsUtf8(text, row[i].glyph);
    }
    appendHtmlEscaped(out, text);
    out += "</span>";
  }
}

}  // namespace

std::string paletteClasses(const char* prefix, const char* property, int colours) {
  std::string css;
  // `colours` may be 16 at most, the size of kVgaPalette.
  for (int i = 0; i < colours; ++i) {
    css +=
        std::string(".") + prefix + std::to_string(i) + "{" + property + ":" + kVgaPalette[i] + "}";
    css += i % 4 == 3 ? "\n" : "";
  }
  return css;
}

std::string timeMarkup(const std::string& when) {
  // Sixteen characters end before the seconds, and index 10 is the 'T'. A shorter text is taken as
  // far as it goes, and the size check keeps the write inside it.
  std::string shown = when.substr(0, 16);
  if (shown.size() > 10) shown[10] = ' ';
  return "<time datetime=\"" + htmlEscaped(when) + "\">" + htmlEscaped(shown) + "</time>";
}

std::string pageStart(const std::string& title, const std::string& extraStyle) {
  // The title is escaped here, so callers pass it plain. `extraStyle` goes in unescaped and after
  // the shared rules, so it wins over a shared rule of equal specificity.
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n" +
         std::string(kSiteGeneratorMarker) +
         "\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         htmlEscaped(title) + "</title>\n<style>\n" + styleSheet() + extraStyle +
         "</style>\n</head>\n<body>\n";
}

std::string screenPictureName(const SitePage& page, std::size_t n) {
  return page.name + "-" + std::to_string(n) + ".png";
}

std::string screenMarkup(const AnsiGrid& grid) {
  // A line break right after "<pre>" is dropped by every HTML parser, so
  // the one written here keeps a screen's empty first row.
  std::string out = "<pre>\n";
  for (std::size_t r = 0; r < grid.rows.size(); ++r) {
    if (r > 0) out += "\n";
    appendRow(out, grid.rows[r]);
  }
  return out + "</pre>";
}

std::string bulletinPage(const BoardFacts& board, const SitePage& page) {
  std::string out = pageStart(page.title + " - " + board.name);
  out += "<header>\n<p><a href=\"index.html\">" + htmlEscaped(board.name) + "</a></p>\n<h1>" +
         htmlEscaped(page.title) + "</h1>\n<p>" + htmlEscaped(page.fileName) + ", written " +
         timeMarkup(board.written) + "</p>\n</header>\n<main>\n";
  for (std::size_t n = 1; n <= page.screens.size(); ++n) {
    std::string picture = screenPictureName(page, n);
    std::string number = std::to_string(n);
    // Each row counts 16 pixels, so a screen of four rows gives 64.
    std::string height = std::to_string(16 * page.screens[n - 1].rows.size());
    out += "<section class=\"screen\" id=\"screen-" + number + "\">\n" +
           screenMarkup(page.screens[n - 1]) + "\n<details>\n<summary>Screen " + number +
           " as a picture</summary>\n<p><img src=\"" + htmlEscaped(picture) +
           "\" width=\"720\" height=\"" + height + "\" alt=\"Screen " + number + " of " +
           htmlEscaped(page.title) + " as the board draws it\"></p>\n<p><a href=\"" +
           htmlEscaped(picture) + "\">The picture as a PNG file</a></p>\n</details>\n</section>\n";
  }
  return out + "</main>\n" + kPageEnd;
}

}  // namespace quorvale
