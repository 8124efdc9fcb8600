// Whole-program tests of the web export (--html DIR, --no-run): the demo
// board's site after a run, its pages in a headless browser and its
// pictures decoded, the front page's figures and charts after one night and
// three laid out at a desktop's width and at two phones', a board left
// untouched by --no-run, an export that fails after the run's commit, and
// the replacing of the site as a whole.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

namespace fs = std::filesystem;

// A scratch copy of examples/demo-board.
void copyDemoBoard(const TempDir& dir) {
  fs::copy(QUORVALE_SOURCE_DIR "/examples/demo-board", dir.path(), fs::copy_options::recursive);
}

// Everything of a file that a run could change.
struct FileState {
  std::string bytes;
  std::string dosAttribute;
  long long modified = 0;  // nanoseconds
  unsigned mode = 0;
  bool operator==(const FileState&) const = default;
};

// Every file under a directory by its relative path.
std::map<std::string, FileState> snapshot(const std::string& directory) {
  std::map<std::string, FileState> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    std::string path = entry.path().string();
    FileState state;
    struct stat info;
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    state.modified = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    state.mode = info.st_mode;
    char attribute[64] = {};
    if (::getxattr(path.c_str(), "user.DOSATTRIB", attribute, sizeof attribute - 1) > 0) {
      state.dosAttribute = attribute;
    }
    if (entry.is_regular_file()) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      state.bytes = bytes.str();
      // The history by its rows, without the times that differ from run to run.
      if (entry.path().filename() == "Quorvale.sqlite") state.bytes = historyRows(path);
    }
    files[fs::relative(entry.path(), directory).string()] = state;
  }
  return files;
}

std::vector<std::string> sortedNames(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs a command and gives its standard output.
std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

const char* const kPython = "/usr/bin/python3";

// "WIDTH HEIGHT COUNT..." of a PNG file, as tests/png_info.py reads it.
std::string pngInfo(const std::string& path, const std::string& colours = "") {
  std::string out =
      commandOutput(std::string(kPython) + " " QUORVALE_SOURCE_DIR "/tests/png_info.py '" + path +
                    "' " + colours + " 2>&1");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The <pre> screens of a page, as their numbers of rows.
std::vector<int> screenRows(const std::string& html) {
  std::vector<int> rows;
  std::size_t at = 0;
  while ((at = html.find("<pre>\n", at)) != std::string::npos) {
    std::size_t end = html.find("</pre>", at);
    std::string body = html.substr(at + 6, end - at - 6);
    rows.push_back(static_cast<int>(std::count(body.begin(), body.end(), '\n')) + 1);
    at = end;
  }
  return rows;
}

std::string chromium() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

std::string browse(const std::string& browser, const TempDir& profile, const std::string& what,
                   const std::string& page) {
  return commandOutput("timeout 120 " + browser +
                       " --headless --no-sandbox --disable-gpu --hide-scrollbars"
                       " --user-data-dir='" +
                       profile.file("profile") + "' " + what + " 'file://" + page +
                       "' 2>/dev/null");
}

TEST(HtmlExport, DemoBoardSiteAfterARun) {
  TempDir board, plain, out;
  copyDemoBoard(board);
  copyDemoBoard(plain);
  std::string site = out.file("www/bbs");
  fs::create_directory(out.file("www"));
  ProgramResult run = runProgram(board.path(), {"--quiet", "--html", site});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  // The board has the same files as after a run without the export.
  ASSERT_EQ(runProgram(plain.path(), {"--quiet"}).exitCode, 0);
  std::map<std::string, FileState> exported = snapshot(board.path());
  std::map<std::string, FileState> unexported = snapshot(plain.path());
  ASSERT_EQ(exported.size(), unexported.size());
  for (const auto& [name, state] : unexported) {
    EXPECT_EQ(withoutRunDate(exported[name].bytes), withoutRunDate(state.bytes)) << name;
  }

  // Nothing beside the site; the main bulletin and the four list bulletins
  // that the demo's configuration names.
  EXPECT_EQ(sortedNames(out.file("www")), std::vector<std::string>{"bbs"});
  std::string index = readFile(site + "/index.html");
  EXPECT_NE(index.find("<h1>Quorvale Demo Board</h1>"), std::string::npos);
  EXPECT_NE(index.find("System operator: Sam Sysop"), std::string::npos);
  std::vector<std::string> pages;
  std::regex link("<li><a href=\"([a-z-]+)\\.html\">");
  for (std::sregex_iterator i(index.begin(), index.end(), link), end; i != end; ++i) {
    pages.push_back((*i)[1]);
  }
  EXPECT_EQ(pages, (std::vector<std::string>{"bulletin", "top-uploaders", "top-downloaders",
                                             "top-downloads", "top-doors-opened"}));

  // Each screen's picture decodes, 720 pixels across and 16 a row of its screen.
  std::size_t pictures = 0;
  for (const std::string& page : pages) {
    std::string html = readFile(site + "/" + page + ".html");
    EXPECT_EQ(html.find("@CLS@"), std::string::npos) << page;
    EXPECT_EQ(html.find("@MORE"), std::string::npos) << page;
    std::vector<int> rows = screenRows(html);
    ASSERT_FALSE(rows.empty()) << page;
    for (std::size_t n = 1; n <= rows.size(); ++n) {
      std::string picture = page + "-" + std::to_string(n) + ".png";
      EXPECT_NE(html.find("<a href=\"" + picture + "\">"), std::string::npos) << picture;
      EXPECT_EQ(pngInfo(site + "/" + picture), "720 " + std::to_string(16 * rows[n - 1]))
          << picture;
      ++pictures;
    }
  }
  // index.html, the pages and the pictures, nothing else.
  EXPECT_EQ(sortedNames(site).size(), 1 + pages.size() + pictures);
  // The box and block characters as Unicode, the list's text as it stands.
  std::string main = readFile(site + "/bulletin.html");
  for (const char* text : {"┌", "─", "┘", "▒", "▌", "Sysop - "}) {
    EXPECT_NE(main.find(text), std::string::npos) << text;
  }
  EXPECT_NE(readFile(site + "/top-uploaders.html")
                .find("<span class=\"f11\">                 KAREN RAY BELL   </span><span "
                      "class=\"f12\">45  "),
            std::string::npos);
}

TEST(HtmlExport, PagesInHeadlessChromium) {
  std::string browser = chromium();
  if (browser.empty()) {
    GTEST_SKIP() << "chromium is not installed (scripts/ensure-deps.sh installs it as root)";
  }
  TempDir board, out;
  copyDemoBoard(board);
  std::string site = out.file("site");
  ProgramResult run = runProgram(board.path(), {"-q", "--html", site});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  std::string index = browse(browser, out, "--dump-dom", site + "/index.html");
  EXPECT_NE(index.find("<h1>Quorvale Demo Board</h1>"), std::string::npos) << index;
  std::string list = browse(browser, out, "--dump-dom", site + "/top-uploaders.html");
  EXPECT_NE(list.find("<h1>Top Uploader(s)</h1>"), std::string::npos) << list;
  for (const char* name : {"KAREN RAY BELL", "DALE BRUCE CLARK", "SHARON NELSON"}) {
    EXPECT_NE(list.find(name), std::string::npos) << name;
  }
  // The first screen's first row is empty, as on the board: the browser
  // keeps it.
  EXPECT_NE(list.find("<pre>\n<span class=\"f14\">"), std::string::npos) << list;

  std::string shot = out.file("shot.png");
  browse(browser, out, "--window-size=1000,1200 --screenshot='" + shot + "'",
         site + "/bulletin.html");
  // Bright cyan labels and bright red values in the pixels.
  std::istringstream info(pngInfo(shot, "55ffff ff5555"));
  int width = 0, height = 0, cyan = 0, red = 0;
  info >> width >> height >> cyan >> red;
  EXPECT_EQ(width, 1000);
  EXPECT_EQ(height, 1200);
  EXPECT_GT(cyan, 100);
  EXPECT_GT(red, 100);
}

// Messages of HTML Tidy about a page (empty when it finds nothing to say).
std::string tidyMessages(const std::string& page) {
  return commandOutput("tidy -q -e '" + page + "' 2>&1");
}

// What a page shows after layout in a frame `width` pixels wide: the
// page's width, the screens whose text is cut (wider than their box), the
// bars of each chart, the headline figures by "span.figure".
struct Layout {
  int width = 0;
  int window = 0;
  int cutScreens = 0;
  std::map<std::string, int> bars;
  std::map<std::string, std::string> figures;
};

Layout layoutOf(const std::string& browser, const TempDir& profile, const std::string& site,
                const std::string& page, int width) {
  std::string frame = "measure-" + std::to_string(width) + "-" + page;
  std::ofstream(site + "/" + frame)
      << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>m</title></head>"
         "<body style=\"margin:0\"><iframe id=\"f\" src=\""
      << page << "\" style=\"border:0;height:900px;width:" << width
      << "px\"></iframe><script>\n"
         "document.getElementById('f').onload = function () {\n"
         "  var d = this.contentDocument, r = {width: d.documentElement.scrollWidth,\n"
         "    window: this.contentWindow.innerWidth, cut: 0, bars: {}, figures: {}};\n"
         "  d.querySelectorAll('pre').forEach(function (p) {\n"
         "    if (p.scrollWidth > p.clientWidth) r.cut++; });\n"
         "  d.querySelectorAll('figure svg').forEach(function (s) {\n"
         "    r.bars[s.closest('figure').id] = s.querySelectorAll('rect.bar').length; });\n"
         "  d.querySelectorAll('td[data-figure]').forEach(function (td) {\n"
         "    r.figures[td.dataset.span + '.' + td.dataset.figure] = td.textContent; });\n"
         "  var out = document.createElement('pre'); out.id = 'measured';\n"
         "  out.textContent = JSON.stringify(r); document.body.appendChild(out);\n"
         "};\n</script></body></html>\n";
  std::string dom =
      browse(browser, profile, "--allow-file-access-from-files --window-size=1400,1000 --dump-dom",
             site + "/" + frame);
  std::smatch found;
  Layout layout;
  if (!std::regex_search(dom, found, std::regex("<pre id=\"measured\">([^<]*)</pre>"))) {
    ADD_FAILURE() << page << " at " << width << ": nothing measured in " << dom.substr(0, 2000);
    return layout;
  }
  std::string text = std::regex_replace(std::string(found[1]), std::regex("&quot;"), "\"");
  text = std::regex_replace(text, std::regex("&amp;"), "&");
  nlohmann::json measured = nlohmann::json::parse(text);
  layout.width = measured["width"];
  layout.window = measured["window"];
  layout.cutScreens = measured["cut"];
  for (auto& [id, bars] : measured["bars"].items()) layout.bars[id] = bars;
  for (auto& [key, value] : measured["figures"].items()) layout.figures[key] = value;
  return layout;
}

// The headline figures that the JSON export's nights add up to, by
// "span.counter": the last night, the last 7 and 30 nights counted, all rows.
std::map<std::string, std::string> headlineOfJson(const nlohmann::json& document) {
  const std::pair<const char*, std::size_t> spans[] = {
      {"last_night", 1}, {"last_7_nights", 7}, {"last_30_nights", 30}, {"all_time", 0}};
  const char* const counters[] = {
      "logons",           "new_users_added",   "uploads_completed", "downloads_completed",
      "messages_entered", "door_minutes_total"};
  std::map<std::string, std::string> figures;
  const nlohmann::json& nights = document["history"]["nights"];
  for (const auto& [span, count] : spans) {
    for (const char* counter : counters) {
      long long sum = 0;
      std::size_t taken = 0;
      for (auto night = nights.rbegin(); night != nights.rend(); ++night) {
        if (count != 0 && (*night)["before_history"].get<bool>()) continue;
        if (count != 0 && taken++ == count) break;
        sum += (*night)["counters"][counter].get<long long>();
      }
      std::string text = std::to_string(sum);
      if (std::string(counter) == "door_minutes_total") {
        long long tenths = (sum * 10 + 30) / 60;
        text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
      }
      figures[std::string(span) + "." + counter] = text;
    }
  }
  return figures;
}

TEST(HtmlExport, FrontPageAndBulletinsAtADesktopsAndAPhonesWidths) {
  std::string browser = chromium();
  if (browser.empty()) {
    GTEST_SKIP() << "chromium is not installed (scripts/ensure-deps.sh installs it as root)";
  }
  TempDir one, three, out;
  copyDemoBoard(one);
  copyDemoBoard(three);
  ASSERT_EQ(
      runProgram(one.path(), {"-q", "--json", "board.json", "--html", out.file("one")}).exitCode,
      0);
  // Three nights: the demo's, the second night's log, the demo's log again.
  std::string demoLog =
      readFile(QUORVALE_SOURCE_DIR "/examples/demo-board/TRIBBS/MWORK/CALLERS.LOG");
  ASSERT_EQ(runProgram(three.path(), {"-q"}).exitCode, 0);
  three.write("TRIBBS/MWORK/CALLERS.LOG",
              readFile(QUORVALE_SOURCE_DIR "/examples/demo-night2/CALLERS.LOG"));
  ASSERT_EQ(runProgram(three.path(), {"-q", "/A"}).exitCode, 0);
  three.write("TRIBBS/MWORK/CALLERS.LOG", demoLog);
  ProgramResult third =
      runProgram(three.path(), {"-q", "/A", "--json", "board.json", "--html", out.file("three")});
  ASSERT_EQ(third.exitCode, 0) << third.err;

  struct Board {
    const char* name;
    const TempDir& dir;
    int nights;
  };
  for (const Board& board : {Board{"one", one, 1}, Board{"three", three, 3}}) {
    nlohmann::json document = nlohmann::json::parse(board.dir.read("board.json"));
    std::map<std::string, std::string> figures = headlineOfJson(document);
    ASSERT_EQ(figures.size(), 24u);
    std::string site = out.file(board.name);
    std::string index = readFile(site + "/index.html");
    EXPECT_EQ(index.find("Only one night has been counted so far") != std::string::npos,
              board.nights == 1)
        << board.name;
    if (::access("/usr/bin/tidy", X_OK) == 0) {
      EXPECT_EQ(tidyMessages(site + "/index.html"), "") << board.name;
    }
    for (int width : {1280, 390, 360}) {
      SCOPED_TRACE(std::string(board.name) + " at " + std::to_string(width));
      Layout front = layoutOf(browser, out, site, "index.html", width);
      EXPECT_EQ(front.window, width);
      EXPECT_LE(front.width, width);
      EXPECT_EQ(front.figures, figures);
      // A bar for each night, hour, hour of each day; the per-night charts
      // only from the second night on.
      for (const char* chart : {"calls-per-night", "new-users-per-night", "downloads-per-night"}) {
        if (board.nights == 1) {
          EXPECT_EQ(front.bars.count(chart), 0u) << chart;
        } else {
          EXPECT_EQ(front.bars[chart], board.nights) << chart;
        }
      }
      EXPECT_EQ(front.bars["logons-by-hour"], 24);
      EXPECT_EQ(front.bars["logons-by-weekday-and-hour"], 7 * 24);
      EXPECT_GT(front.bars["logons-by-speed"], 0);
      EXPECT_EQ(front.bars["top-users-all-time"], 10);
      // Every screen's 80 columns whole, no page wider than the window.
      for (const char* page : {"bulletin.html", "top-uploaders.html"}) {
        Layout bulletin = layoutOf(browser, out, site, page, width);
        EXPECT_EQ(bulletin.window, width) << page;
        EXPECT_LE(bulletin.width, width) << page;
        EXPECT_EQ(bulletin.cutScreens, 0) << page;
      }
    }
  }
}

TEST(HtmlExport, PagesAreValidHtml5EvenForHostileNames) {
  if (::access("/usr/bin/tidy", X_OK) != 0) {
    GTEST_SKIP() << "tidy is not installed (scripts/ensure-deps.sh installs it as root)";
  }
  // The demo board's pages.
  TempDir board, out;
  copyDemoBoard(board);
  ASSERT_EQ(runProgram(board.path(), {"-q", "--html", out.file("demo")}).exitCode, 0);
  for (const std::string& page : sortedNames(out.file("demo"))) {
    if (page.ends_with(".html")) {
      EXPECT_EQ(tidyMessages(out.file("demo/" + page)), "") << page;
    }
  }

  // A board whose name and callers' names look like markup, with control
  // bytes and an escape sequence that is no colour.
  TempDir hostile;
  std::vector<std::string> config = {"<b>Board</b> & \"Co\"", "Sys\x07op <i>", "BULLETIN.ANS",
                                     "BULLETIN.BBS",          "TRIBBS",        "<TOP>"};
  config.resize(20);
  hostile.write("QUORVALE.CFG", dosLines(config));
  hostile.write("BULLETIN.ANS", "@CLS@\r\nmain\r\n");
  hostile.write("<TOP>.ANS",
                dosLines({"@CLS@ @MOREON@", "\x1b[1;36m<script>alert(1)</script>\x1b[1;31m   3",
                          "\x1b[1;36m</pre><img src=x>\x01\x1b[2J\x1b[1;31m   2"}));
  ProgramResult result = runProgram(hostile.path(), {"--no-run", "--html", out.file("hostile")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::string list = readFile(out.file("hostile/top-uploaders.html"));
  std::string index = readFile(out.file("hostile/index.html"));
  for (const std::string& html : {list, index}) {
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // The only pictures are the screens' own.
    EXPECT_EQ(html.find("<img src=x"), std::string::npos);
    EXPECT_EQ(std::regex_search(html, std::regex("<img (?!src=\"top-uploaders-1\\.png\")")), false);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_EQ(html.find('\x07'), std::string::npos);
    EXPECT_EQ(html.find('\x1b'), std::string::npos);
  }
  EXPECT_NE(list.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(list.find("&lt;/pre&gt;&lt;img src=x&gt;☺"), std::string::npos);
  EXPECT_NE(index.find("<h1>&lt;b&gt;Board&lt;/b&gt; &amp; &quot;Co&quot;</h1>"),
            std::string::npos);
  EXPECT_NE(index.find("System operator: Sys•op &lt;i&gt;"), std::string::npos);
  EXPECT_NE(index.find("(&lt;TOP&gt;.ANS, 1 screen)"), std::string::npos);
  for (const char* page : {"index.html", "bulletin.html", "top-uploaders.html"}) {
    EXPECT_EQ(tidyMessages(out.file("hostile/") + page), "") << page;
  }
}

TEST(HtmlExport, NoRunTouchesNoFileOfTheBoard) {
  TempDir board, out;
  copyDemoBoard(board);
  // Before any run there is no main bulletin to show: the export stops and
  // nothing is created, neither in the board nor beside DIR.
  std::map<std::string, FileState> fresh = snapshot(board.path());
  ProgramResult early = runProgram(board.path(), {"--no-run", "--html", out.file("site")});
  EXPECT_EQ(early.exitCode, 2);
  EXPECT_EQ(early.out, "");
  EXPECT_EQ(early.err,
            "quorvale: BULLETIN.ANS: not found (the main bulletin's ANSI file, configuration "
            "line 3): no run has written it yet\n");
  EXPECT_TRUE(snapshot(board.path()) == fresh);
  EXPECT_TRUE(sortedNames(out.path()).empty());

  ASSERT_EQ(runProgram(board.path(), {"-q", "/A"}).exitCode, 0);
  std::map<std::string, FileState> before = snapshot(board.path());
  ProgramResult export1 = runProgram(board.path(), {"--no-run", "--html", out.file("site")});
  ASSERT_EQ(export1.exitCode, 0) << export1.err;
  EXPECT_EQ(export1.out, "");
  EXPECT_EQ(export1.err, "");
  std::map<std::string, FileState> after = snapshot(board.path());
  EXPECT_EQ(after.size(), before.size());
  for (const auto& [name, state] : before) EXPECT_TRUE(after[name] == state) << name;
  EXPECT_TRUE(fs::exists(out.file("site/index.html")));
  EXPECT_TRUE(fs::exists(out.file("site/top-doors-opened-1.png")));
}

TEST(HtmlExport, FailedExportAfterTheRunKeepsTheNight) {
  struct Case {
    std::string site;    // relative to the output directory
    bool earlierSite;    // a site of an earlier run is there
    long fileSizeLimit;  // -1: none
    std::string reason;
  };
  // The empty board's files stay below 10000 bytes, its main bulletin page
  // does not: the disk is full for the export only.
  const Case cases[] = {
      {"missing/site", false, -1,
       ": cannot create the new directory beside it: No such file or directory"},
      // Room for the history (12 KiB here), not for bulletin.html.
      {"site", true, 15000, "/bulletin.html: write error: File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site);
    TempDir board, plain, out;
    writeBoard(board, "");
    writeBoard(plain, "");
    std::string site = out.file(c.site);
    if (c.earlierSite) {
      // An earlier night with its site; the twin board has that night too.
      ASSERT_EQ(runProgram(board.path(), {"-q", "--html", site}).exitCode, 0);
      ASSERT_EQ(runProgram(plain.path(), {"-q"}).exitCode, 0);
    }
    ASSERT_EQ(runProgram(plain.path(), {"-q", "/A"}).exitCode, 0);
    std::map<std::string, FileState> earlierSite = snapshot(out.path());

    ProgramResult run = runProgram(board.path(), {"-q", "/A", "--html", site}, {}, c.fileSizeLimit);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "quorvale: " + site + c.reason + "\n");
    // The night is counted: the board is as after a run without the export.
    std::map<std::string, FileState> failed = snapshot(board.path());
    std::map<std::string, FileState> counted = snapshot(plain.path());
    ASSERT_EQ(failed.size(), counted.size());
    for (const auto& [name, state] : counted) {
      EXPECT_EQ(withoutRunDate(failed[name].bytes), withoutRunDate(state.bytes)) << name;
      EXPECT_EQ(failed[name].dosAttribute, state.dosAttribute) << name;
    }
    // The earlier site as it was, nothing left beside it.
    std::map<std::string, FileState> afterwards = snapshot(out.path());
    EXPECT_TRUE(afterwards == earlierSite);
    // --no-run makes the export again.
    fs::create_directories(fs::path(site).parent_path());
    ProgramResult again = runProgram(board.path(), {"--no-run", "--html", site});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(fs::exists(site + "/bulletin.html"));
  }
}

TEST(HtmlExport, ReplacesOnlyASiteOfItsOwn) {
  TempDir board, out;
  copyDemoBoard(board);
  ASSERT_EQ(runProgram(board.path(), {"-q"}).exitCode, 0);
  std::string site = out.file("site");
  ASSERT_EQ(runProgram(board.path(), {"--no-run", "--html", site}).exitCode, 0);
  out.write("site/stale-1.png", "from an older site");
  ASSERT_EQ(runProgram(board.path(), {"--no-run", "--html", site + "/"}).exitCode, 0);
  EXPECT_FALSE(fs::exists(out.file("site/stale-1.png")));
  EXPECT_TRUE(fs::exists(out.file("site/index.html")));
  EXPECT_EQ(sortedNames(out.path()), std::vector<std::string>{"site"});

  // A directory with files of someone else, or a file, is not replaced.
  out.write("mine/notes.txt", "keep me");
  out.write("file", "keep me too");
  const std::pair<std::string, std::string> refused[] = {
      {"mine", "not replaced: it holds files and no index.html made by quorvale"},
      {"file", "exists and is not a directory"},
      {"link", "is a symbolic link (name the directory itself: the site replaces it)"},
  };
  fs::create_directory_symlink(out.file("site"), out.file("link"));
  for (const auto& [name, reason] : refused) {
    ProgramResult result = runProgram(board.path(), {"--no-run", "--html", out.file(name)});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "quorvale: " + out.file(name) + ": " + reason + "\n");
  }
  EXPECT_EQ(out.read("mine/notes.txt"), "keep me");
  EXPECT_EQ(out.read("file"), "keep me too");
  EXPECT_EQ(sortedNames(out.path()), (std::vector<std::string>{"file", "link", "mine", "site"}));
  EXPECT_TRUE(fs::is_symlink(out.file("link")));
}

}  // namespace
}  // namespace quorvale::testing
