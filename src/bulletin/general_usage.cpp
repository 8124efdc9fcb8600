#include "bulletin/general_usage.h"

#include <optional>

#include "board/configuration.h"
#include "board/version.h"
#include "bulletin/bar_charts.h"
#include "bulletin/page_layout.h"
#include "bulletin/speed_hour_tables.h"
#include "bulletin/summary_page.h"
#include "common/console.h"
#include "common/paths.h"
#include "common/text.h"

namespace quorvale {

namespace {

constexpr std::size_t kNewUserWidth = 35;

// The name of the next line of the new-users file; the rest of the line is skipped.
std::string readNewUserName(TextReader& names) {
  std::string name = names.readField(kNewUserNameLength);
  names.skipLine();
  return name;
}

}  // namespace

void writeTitlePage(BulletinText& out, const std::string& sysopName) {
  const bool ansi = out.variant == Variant::Ansi;
  putColour(out, Colour::Cyan);
  put(out, "@CLS@");
  endLine(out);
  endLine(out);
  putColour(out, Colour::White);
  putBlanks(out, 2);
  put(out, "Total BBS Usage Information Bulletin for TriBBS! ");
  endLine(out);
  endLine(out);
  putBlanks(out, 2);
  put(out, "Compiled via ");
  put(out, kScreenVersionText);
  endLine(out);
  endLine(out);
  putBlanks(out, 2);
  putColour(out, Colour::Cyan);
  putBlanks(out, 8);
  put(out, "Sysop -");
  putBlanks(out, 2);
  putColour(out, Colour::White);
  put(out, sysopName);
  endLine(out);
  endLine(out);
  // The ANSI file leaves automatic paging off for the summary page that
  // follows; the ASCII file pauses with it on and then switches it off.
  putColour(out, Colour::Cyan);
  put(out, ansi ? "@MORE@@MOREOFF@@CLS@" : "@MOREON@@MORE@@CLS@@MOREOFF@");
  endLine(out);
}

std::vector<std::string> readNewUsersIfAny() {
  std::vector<std::string> names;
  std::string path = hostPath(kNewUsersFile);
  if (std::optional<TextReader> reader =
          TextReader::openIfPresent(path, path, TextSource::kOwnFile)) {
    while (!reader->atEnd()) names.push_back(readNewUserName(*reader));
  }
  return names;
}

void writeNewUsersPage(BulletinText& out, TextReader& names) {
  put(out, kNextPage);
  endLine(out);
  putTitle(out, 33, "-= New Users =-");
  endLine(out);
  bool lineOpen = false;
  while (!names.atEnd()) {
    std::string name = readNewUserName(names);
    putColour(out, Colour::Cyan);
    put(out, rightAligned(name, kNewUserWidth));
    if (lineOpen) endLine(out);
    lineOpen = !lineOpen;
  }
  if (lineOpen) endLine(out);
  endLine(out);
}

void writeGeneralUsageSection(BulletinText& out, const std::string& sysopName,
                              const GeneralStats& stats, TextReader& newUsers) {
  writeTitlePage(out, sysopName);
  writeSummaryPage(out, stats);
  writeSpeedTablePage(out, stats.speedCounts);
  writeHourTablePage(out, stats.hourCounts);
  writeSpeedChartPage(out, stats.speedCounts);
  writeHourChartPage(out, stats.hourCounts);
  writeNewUsersPage(out, newUsers);
}

void runGeneralUsagePhase() {
  console::delay(500);
  announcePhase("* Updating Bulletins *");

  const std::string sysopName = configurationLine(2);
  const std::string ansiLine = configurationLine(3);
  const std::string asciiLine = configurationLine(4);
  const GeneralStats stats = readSavedStats();
  const std::string newUsersPath = hostPath(kNewUsersFile);

  // The new-users file is read afresh for each file of the bulletin.
  createMainBulletin(ansiLine, asciiLine, [&](BulletinText& out) {
    TextReader newUsers = TextReader::openOrFail(newUsersPath, newUsersPath, TextSource::kOwnFile);
    writeGeneralUsageSection(out, sysopName, stats, newUsers);
  });
}

void checkNewUsersFile() {
  std::string path = hostPath(kNewUsersFile);
  std::optional<TextReader> names = TextReader::openIfPresent(path, path, TextSource::kOwnFile);
  // Runs of plain lines are passed whole; only reaching the end matters.
  while (names && !names->atEnd()) {
    if (names->readDosLines().empty()) names->skipLine();
  }
}

}  // namespace quorvale
