#include "publish/site_export.h"

#include <sys/stat.h>

#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "board/configuration.h"
#include "common/ansi_grid.h"
#include "common/cp437.h"
#include "common/failure.h"
#include "common/local_time.h"
#include "fs/directory_swap.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "fs/text_reader.h"
#include "history/history_dashboard.h"
#include "history/history_store.h"
#include "publish/bulletin_screens.h"
#include "publish/dashboard_page.h"
#include "publish/screen_png.h"
#include "publish/site_pages.h"

namespace quorvale {

const SiteList kSiteLists[15] = {
    {6, "top-uploaders", "Top Uploader(s)"},
    {7, "top-downloaders", "Top Downloader(s)"},
    {8, "top-door-users", "Top Door User(s)"},
    {9, "top-message-users", "Top Message User(s)"},
    {10, "top-pagers", "Top Pager(s)"},
    {11, "top-bulletin-users", "Top Bulletin User(s)"},
    {12, "top-questionnaire-users", "Top Questionnaire User(s)"},
    {13, "top-callers-by-times-on", "Top Callers by Times On"},
    {14, "top-callers-by-online-duration", "Top Callers by Online Duration"},
    {15, "top-callers-by-hangups", "Top Callers by Hangups"},
    {16, "top-downloads", "Top Downloads!"},
    {17, "top-doors-opened", "Top Doors Opened"},
    {18, "top-doors-by-usage-time", "Top Doors by Usage Time"},
    {19, "top-conferences", "Top Conferences"},
    {20, "top-bulletins", "Top Bulletins"},
};

namespace {

// Must be at least the highest configurationLine in kSiteLists, since exportSite() uses those
// numbers to index the lines read.
constexpr int kSiteConfigurationLines = 20;

std::vector<std::string> configurationHead(Stage& stage) {
  std::string path = hostPath(stage, kConfigurationFile);
  TextReader reader = TextReader::openOrFail(stage, path, kConfigurationFile);
  std::vector<std::string> lines;
  for (int i = 0; i < kSiteConfigurationLines; ++i) lines.push_back(reader.readLine());
  return lines;
}

// Local time as "YYYY-MM-DDTHH:MM:SS".
std::string localTime(std::time_t when) {
  std::tm parts = localParts(when);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  return text;
}

// stat() follows a symbolic link, so a linked bulletin gives the time of the file it points to.
std::time_t modificationTime(const std::string& hostPath) {
  struct stat info;
  if (::stat(hostPath.c_str(), &info) != 0) failFile(hostPath, "cannot read its time");
  return info.st_mtime;
}

// The last component of a DOS-style path, in UTF-8.
std::string shownFileName(const std::string& dosPath) {
  // Cuts after the last backslash, slash or colon: "C:\BBS\TOP.ANS" and "C:TOP.ANS" both give
  // "TOP.ANS". A path with none of them is shown whole.
  std::size_t cut = dosPath.find_last_of("\\/:");
  return cp437GlyphsToUtf8(cut == std::string::npos ? dosPath : dosPath.substr(cut + 1));
}

// A page with the host file it was read from, whose path exportSite() needs to find when the main
// bulletin was written.
struct SourceBulletin {
  SitePage page;
  std::string hostPath;
};

SourceBulletin readBulletin(Stage& stage, const std::string& dosPath, const char* name,
                            const char* title) {
  SourceBulletin bulletin;
  bulletin.hostPath = hostPath(stage, dosPath);
  bulletin.page.title = title;
  bulletin.page.name = name;
  bulletin.page.fileName = shownFileName(dosPath);
  bulletin.page.screens = bulletinScreens(readWholeFile(bulletin.hostPath));
  return bulletin;
}

// An existing DIR is replaced only when it holds nothing or a site of ours,
// so that a mistyped directory is never thrown away.
void checkReplaceable(Stage& stage, const std::string& directory) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::file_status status = fs::symlink_status(directory, error);
  if (!fs::exists(status)) return;
  if (fs::is_symlink(status)) {
    failFile(directory, "is a symbolic link (name the directory itself: the site replaces it)");
  }
  if (!fs::is_directory(status)) failFile(directory, "exists and is not a directory");
  if (fs::is_empty(directory, error)) return;
  std::string index = directory + "/index.html";
  if (fileExists(stage, index) &&
      readWholeFile(index).find(kSiteGeneratorMarker) != std::string::npos) {
    return;
  }
  failFile(directory, "not replaced: it holds files and no index.html made by quorvale");
}

// Writes a file of the site into the staging directory; a failure names the
// file as it will stand in DIR, not the staging directory's passing name.
void writeSiteFile(Stage& stage, const StagingDirectory& staging, const std::string& directory,
                   const std::string& name, std::string_view bytes) {
  std::string path = staging.path() + "/" + name;
  try {
    replaceFile(stage, path, bytes);
  } catch (const Failure& failure) {
    std::string message = failure.what();
    if (message.starts_with(path + ": ")) message.erase(0, path.size() + 2);
    failFile(directory + "/" + name, message);
  }
}

// Waits for a line's tasks when it goes out of scope, also when the export
// stops meanwhile (the tasks hold references to its state).
struct LineWait {
  WorkPool& pool;
  TaskLine& line;
  ~LineWait() { waitForLine(pool, line); }
};

// The bytes of a screen's cells, which tell two screens apart.
std::string_view cellBytes(const AnsiGrid& screen) {
  static_assert(sizeof(AnsiCell) == 4, "a cell is its four bytes");
  return {reinterpret_cast<const char*>(screen.rows.data()), screen.rows.size() * sizeof(AnsiRow)};
}

}  // namespace

void exportSite(Stage& stage, WorkPool& pool, const std::string& directory) {
  std::vector<std::string> lines = configurationHead(stage);
  checkReplaceable(stage, directory);
  std::vector<SourceBulletin> bulletins;
  if (!fileExists(stage, hostPath(stage, lines[2]))) {
    failFile(hostPath(stage, lines[2]),
             "not found (the main bulletin's ANSI file, configuration line 3): no run has "
             "written it yet");
  }
  bulletins.push_back(readBulletin(stage, lines[2], "bulletin", "Main bulletin"));
  for (const SiteList& list : kSiteLists) {
    const std::string& stem = lines[static_cast<std::size_t>(list.configurationLine - 1)];
    if (stem.empty() || !fileExists(stage, hostPath(stage, stem + ".ANS"))) continue;
    bulletins.push_back(readBulletin(stage, stem + ".ANS", list.pageName, list.title));
  }
  BoardFacts board{cp437GlyphsToUtf8(lines[0]), cp437GlyphsToUtf8(lines[1]),
                   localTime(modificationTime(bulletins[0].hostPath)),
                   localTime(std::time(nullptr))};

  // The front page's records are read from the history by a task of the
  // pool while the pictures are drawn.
  DashboardRecords records;
  std::exception_ptr historyFailure;
  TaskLine historyLine(1);
  LineWait waitForHistory{pool, historyLine};
  handTask(pool, historyLine, [&records, &historyFailure] {
    try {
      std::optional<HistoryStore> history = openHistoryToRead(kHistoryFile);
      if (history) records = readDashboardRecords(*history);
    } catch (...) {
      historyFailure = std::current_exception();
    }
  });

  StagingDirectory staging(directory);
  ScreenFont font = drawScreenFont();
  // Each distinct screen is drawn once: a screen of the same cells as one
  // drawn before (a list shown in the main bulletin and on its own) gets
  // the same picture.
  std::unordered_map<std::string_view, std::string> pictures;
  std::vector<SitePage> pages;
  for (const SourceBulletin& bulletin : bulletins) {
    const SitePage& page = bulletin.page;
    writeSiteFile(stage, staging, directory, page.name + ".html", bulletinPage(board, page));
    // The picture is drawn from the screen's cells, so that it shows what
    // the page's text shows.
    for (std::size_t n = 1; n <= page.screens.size(); ++n) {
      std::string name = screenPictureName(page, n);
      const AnsiGrid& screen = page.screens[n - 1];
      auto [drawn, isNew] = pictures.try_emplace(cellBytes(screen));
      if (isNew) drawn->second = screenPng(screen, font, pool, directory + "/" + name);
      writeSiteFile(stage, staging, directory, name, drawn->second);
    }
    pages.push_back(page);
  }
  waitForLine(pool, historyLine);
  if (historyFailure) std::rethrow_exception(historyFailure);
  writeSiteFile(stage, staging, directory, "index.html", dashboardPage(board, pages, records));
  staging.swapIn();
}

}  // namespace quorvale
