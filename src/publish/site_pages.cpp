/*
 * Builds the pages as strings and touches no files. bulletinPage() and indexPage() put their
 * content between documentStart() and kDocumentEnd, and each screen passes through screenMarkup(),
 * which has appendRow() turn cells into coloured spans. The class names written there must match
 * those that styleSheet() defines. Callers hand over plain text: it is escaped here, where it
 * enters the markup.
 */
#include "publish/site_pages.h"

#include "common/cp437.h"
#include "common/html.h"

namespace quorvale {

// checkReplaceable() looks for exactly this text in an existing index.html, so after a change here
// sites made earlier would be refused as foreign.
const char* const kSiteGeneratorMarker = "<meta name=\"generator\" content=\"quorvale\">";

namespace {

// The PC's 16-colour palette, in its colour number order.
static const char* const kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

std::string styleSheet() {
  std::string css =
      "body{background:#000;color:#aaa;font-family:monospace;margin:1em}\n"
      "a{color:#55ffff}\n"
      "h1,h2{font-size:1.2em}\n"
      ".screen{display:flex;flex-wrap:wrap;align-items:flex-start;gap:1em;margin:0 0 1.5em}\n"
      "pre{width:80ch;margin:0;padding:0.5em;background:#000;border:1px solid #333;"
      "font-size:16px;line-height:1.15;white-space:pre;overflow-x:auto}\n";
  for (int i = 0; i < 16; ++i) {
    css += ".f" + std::to_string(i) + "{color:" + kPalette[i] + "}";
    css += i % 4 == 3 ? "\n" : "";
  }
  // Text has 16 colours but the background only 8, so a cell background above 7 would find no
  // rule.
  for (int i = 0; i < 8; ++i) css += ".b" + std::to_string(i) + "{background:" + kPalette[i] + "}";
  return css + "\n";
}

// "2026-12-24T06:44:13" as a <time> element showing "2026-12-24 06:44".
std::string timeMarkup(const std::string& when) {
  // Drops the seconds, then overwrites the "T" at index 10. The size test keeps a text of 10
  // characters or fewer from being indexed past its end.
  std::string shown = when.substr(0, 16);
  if (shown.size() > 10) shown[10] = ' ';
  return "<time datetime=\"" + htmlEscaped(when) + "\">" + htmlEscaped(shown) + "</time>";
}

// Leaves <body> open for the caller, who closes it with kDocumentEnd. The title must come
// unescaped, or an "&" in it would be escaped twice.
std::string documentStart(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n" +
         std::string(kSiteGeneratorMarker) +
         "\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         htmlEscaped(title) + "</title>\n<style>\n" + styleSheet() + "</style>\n</head>\n<body>\n";
}

const char* const kDocumentEnd = "</body>\n</html>\n";

// A cell's colours as it is shown: a blank on the black background looks
// the same in any text colour, so it takes the colours of the run it is in.
bool looksAlike(const AnsiCell& cell, unsigned char foreground, unsigned char background) {
  // In a run of colour 11 on black, a blank of colour 12 joins the run, while a "7" of colour 12
  // ends it.
  if (cell.background != background) return false;
  return cell.foreground == foreground || (cell.glyph == ' ' && background == 0);
}

void appendRow(std::string& out, const AnsiRow& row) {
  // Trailing blanks on black are dropped because they show nothing; a blank on a coloured
  // background stays. A row of nothing but black blanks ends with length 0 and writes no span.
  int length = kAnsiColumns;
  while (length > 0 && row[length - 1].glyph == ' ' && row[length - 1].background == 0) --length;
  int i = 0;
  // Each pass writes one span in the colours of its first cell. That cell always matches itself,
  // so the inner loop moves i on by at least one and the outer loop ends.
  while (i < length) {
    unsigned char foreground = row[i].foreground;
    unsigned char background = row[i].background;
    out += "<span class=\"f" + std::to_string(foreground);
    if (background != 0) out += " b" + std::to_string(background);
    out += "\">";
    std::string text;
    for (; i < length && looksAlike(row[i], foreground, background); ++i) {
      appendCp437GlyphAsUtf8(text, row[i].glyph);
    }
    appendHtmlEscaped(out, text);
    out += "</span>";
  }
}

}  // namespace

// exportSite() names the picture files and bulletinPage() links to them through this function, so
// both must count from 1.
std::string screenPictureName(const SitePage& page, std::size_t n) {
  return page.name + "-" + std::to_string(n) + ".png";
}

std::string screenMarkup(const AnsiGrid& grid) {
  // A line break right after "<pre>" is dropped by every HTML parser, so
  // the one written here keeps a screen's empty first row.
  std::string out = "<pre>\n";
  for (std::size_t r = 0; r < grid.rows.size(); ++r) {
    // The break goes before every row but the first, so no empty line follows the last row.
    if (r > 0) out += "\n";
    appendRow(out, grid.rows[r]);
  }
  return out + "</pre>";
}

std::string bulletinPage(const BoardFacts& board, const SitePage& page) {
  std::string out = documentStart(page.title + " - " + board.name);
  out += "<header>\n<p><a href=\"index.html\">" + htmlEscaped(board.name) + "</a></p>\n<h1>" +
         htmlEscaped(page.title) + "</h1>\n<p>" + htmlEscaped(page.fileName) + ", written " +
         timeMarkup(board.written) + "</p>\n</header>\n<main>\n";
  for (std::size_t n = 1; n <= page.screens.size(); ++n) {
    std::string picture = screenPictureName(page, n);
    out += "<section class=\"screen\" id=\"screen-" + std::to_string(n) + "\">\n" +
           screenMarkup(page.screens[n - 1]) + "\n<p><a href=\"" + htmlEscaped(picture) +
           "\">Screen " + std::to_string(n) + " as a picture</a></p>\n</section>\n";
  }
  return out + "</main>\n" + kDocumentEnd;
}

std::string indexPage(const BoardFacts& board, const std::vector<SitePage>& pages) {
  std::string out = documentStart(board.name);
  out += "<header>\n<h1>" + htmlEscaped(board.name) +
         "</h1>\n<p>System operator: " + htmlEscaped(board.sysop) + "</p>\n<p>Bulletins written " +
         timeMarkup(board.written) + ", pages made " + timeMarkup(board.made) +
         "</p>\n</header>\n<main>\n<ul>\n";
  // The link adds ".html" to the page's name just as exportSite() does when it writes the page;
  // the two must change together.
  for (const SitePage& page : pages) {
    std::size_t count = page.screens.size();
    out += "<li><a href=\"" + htmlEscaped(page.name) + ".html\">" + htmlEscaped(page.title) +
           "</a> (" + htmlEscaped(page.fileName) + ", " + std::to_string(count) +
           (count == 1 ? " screen" : " screens") + ")</li>\n";
  }
  return out + "</ul>\n</main>\n" + kDocumentEnd;
}

}  // namespace quorvale
