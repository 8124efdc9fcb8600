/*
 * Checks a whole bulletin page made from a tiny bulletin. The raw text goes through
 * bulletinScreens into a SitePage, bulletinPage renders it, and split cuts the result at the style
 * sheet. The markup on both sides of the sheet must match to the byte, while the sheet itself is
 * only searched for the rules that matter, so its other rules can change freely.
 */
#include "publish/site_pages.h"

#include <gtest/gtest.h>

#include "publish/bulletin_screens.h"

namespace quorvale {
namespace {

// A small list bulletin of two screens: a caller's name that looks like
// markup, a box, a coloured background.
const std::string kSmallBulletin =
    "@CLS@@MOREON@\r\n"
    "\x1b[1;33m   -= Top Pager(s) =-\r\n"
    "\r\n"
    "\x1b[1;36m  <b>&Co\"'\x1b[1;31m    7\r\n"
    "@MORE@@CLS@\x1b[1;37m\xDA\xC4\xBF\r\n"
    "\x1b[0;30;47m OK \x1b[0m  \r\n";

// The screens are parsed from the raw bulletin, so the expected page depends on bulletinScreens as
// well as on the page code.
SitePage smallPage() {
  return {"Top Pager(s)", "top-pagers", "TOPPAGE.ANS", bulletinScreens(kSmallBulletin)};
}

// The board's name holds an apostrophe and angle brackets to exercise the escaping. The second and
// fourth texts do not appear on a bulletin page.
const BoardFacts kBoard{"Dragon's <Lair>", "Sam & Sue", "2026-12-24T06:44:13",
                        "2026-12-24T07:00:05"};

// The marker is spelled out instead of taken from kSiteGeneratorMarker, so a change to that
// constant fails the test.
const std::string kHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"generator\" content=\"quorvale\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";

// The document split at its style sheet: what comes before, the sheet, and
// what follows.
struct Document {
  std::string before;
  std::string style;
  std::string after;
};

Document split(const std::string& html) {
  std::size_t open = html.find("<style>\n");
  std::size_t close = html.find("</style>\n");
  // ASSERT_NE cannot stand here: it returns without a value, and this function must return a
  // Document.
  EXPECT_NE(open, std::string::npos);
  EXPECT_NE(close, std::string::npos);
  // The opening tag with its line break is 8 characters long and the closing one 9, so neither
  // ends up in a part.
  return {html.substr(0, open), html.substr(open + 8, close - open - 8), html.substr(close + 9)};
}

TEST(SitePages, SmallBulletinPageAsWritten) {
  Document page = split(bulletinPage(kBoard, smallPage()));
  EXPECT_EQ(page.before, kHead + "<title>Top Pager(s) - Dragon&#39;s &lt;Lair&gt;</title>\n");
  // The four blanks before the "7" are set in colour 12 but stay in the f11 span, since they lie
  // on black. In the second screen the blank after "OK" is kept for its background, and the two
  // after the reset are cut. The heights follow from the rows: 4 * 16 = 64 and 2 * 16 = 32.
  EXPECT_EQ(page.after,
            "</head>\n"
            "<body>\n"
            "<header>\n"
            "<p><a href=\"index.html\">Dragon&#39;s &lt;Lair&gt;</a></p>\n"
            "<h1>Top Pager(s)</h1>\n"
            "<p>TOPPAGE.ANS, written <time datetime=\"2026-12-24T06:44:13\">2026-12-24 "
            "06:44</time></p>\n"
            "</header>\n"
            "<main>\n"
            "<section class=\"screen\" id=\"screen-1\">\n"
            "<pre>\n"
            "\n"
            "<span class=\"f14\">   -= Top Pager(s) =-</span>\n"
            "\n"
            "<span class=\"f11\">  &lt;b&gt;&amp;Co&quot;&#39;    </span><span "
            "class=\"f12\">7</span></pre>\n"
            "<details>\n"
            "<summary>Screen 1 as a picture</summary>\n"
            "<p><img src=\"top-pagers-1.png\" width=\"720\" height=\"64\" alt=\"Screen 1 of Top "
            "Pager(s) as the board draws it\"></p>\n"
            "<p><a href=\"top-pagers-1.png\">The picture as a PNG file</a></p>\n"
            "</details>\n"
            "</section>\n"
            "<section class=\"screen\" id=\"screen-2\">\n"
            "<pre>\n"
            "<span class=\"f15\">┌─┐</span>\n"
            "<span class=\"f0 b7\"> OK </span></pre>\n"
            "<details>\n"
            "<summary>Screen 2 as a picture</summary>\n"
            "<p><img src=\"top-pagers-2.png\" width=\"720\" height=\"32\" alt=\"Screen 2 of Top "
            "Pager(s) as the board draws it\"></p>\n"
            "<p><a href=\"top-pagers-2.png\">The picture as a PNG file</a></p>\n"
            "</details>\n"
            "</section>\n"
            "</main>\n"
            "</body>\n"
            "</html>\n");
  // The palette of the colour classes.
  for (const char* rule :
       {".f0{color:#000000}", ".f11{color:#55ffff}", ".f12{color:#ff5555}", ".f14{color:#ffff55}",
        ".f15{color:#ffffff}", ".b7{background:#aaaaaa}", "pre{width:80ch;",
        // 80 columns and the padding fit the window less the margins.
        "font-size:min(16px,calc((100vw - 2.5rem) / 50))",
        "@media (max-width:600px){body{margin:0.5em}}"}) {
    EXPECT_NE(page.style.find(rule), std::string::npos) << rule;
  }
  // Self-contained: no address outside the site.
  EXPECT_EQ(page.style.find("url("), std::string::npos);
  // This needs a search of its own, because an @import rule can name its address as a plain string
  // without "url(".
  EXPECT_EQ(page.style.find("@import"), std::string::npos);
}

}  // namespace
}  // namespace quorvale
