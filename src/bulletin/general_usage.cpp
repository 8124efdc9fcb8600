/*
 * Builds the general usage section page by page and makes it the start of a new main bulletin. The
 * phase first reads the configuration lines and the statistics, then hands createMainBulletin() a
 * function that writes the section once for each of the two files. Both files thus get the same
 * figures, and the variant carried by the text decides on colours and paging codes.
 */
#include "bulletin/general_usage.h"

#include "board/configuration.h"
#include "board/new_users.h"
#include "board/version.h"
#include "bulletin/bar_charts.h"
#include "bulletin/page_layout.h"
#include "bulletin/speed_hour_tables.h"
#include "bulletin/summary_page.h"
#include "common/console.h"
#include "common/text.h"
#include "fs/phase_context.h"

namespace quorvale {

namespace {

constexpr std::size_t kNewUserWidth = 35;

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
  // The colour changes between two runs of blanks, 2 and 8; in the ASCII file the code vanishes
  // and ten plain blanks remain.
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

void writeNewUsersPage(BulletinText& out, TextReader& names) {
  put(out, kNextPage);
  endLine(out);
  putTitle(out, 33, "-= New Users =-");
  endLine(out);
  // True while a line holds one name and waits for its second. With three names, the second ends
  // the first line and the third is ended after the loop.
  bool lineOpen = false;
  while (!names.atEnd()) {
    std::string name = readNewUserName(names);
    putColour(out, Colour::Cyan);
    // The name is padded before it is written, so a byte replaced by "?" does not shift the
    // columns.
    putName(out, rightAligned(name, kNewUserWidth));
    if (lineOpen) endLine(out);
    lineOpen = !lineOpen;
  }
  if (lineOpen) endLine(out);
  endLine(out);
}

// The order matters, as the title page sets the paging state that the summary page starts with.
// The reader of new users is used up afterwards, so it serves one call only.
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

void runGeneralUsagePhase(PhaseContext& context) {
  Stage& stage = context.stage;
  console::delay(500, context.console);
  announcePhase(context, "* Updating Bulletins *");

  const std::string sysopName = configurationLine(stage, 2);
  const std::string ansiLine = configurationLine(stage, 3);
  const std::string asciiLine = configurationLine(stage, 4);
  // Read before the bulletin is created, so a store that cannot be read stops the run while the
  // earlier bulletin is still there.
  const GeneralStats stats = readStats(context, DataRead::kOrFail);

  // The new-users file is read afresh for each file of the bulletin.
  createMainBulletin(context, ansiLine, asciiLine, [&](BulletinText& out) {
    // A reader shared by both calls would stand at its end after the ANSI file and leave the ASCII
    // page without names.
    TextReader newUsers = openNewUsers(stage);
    writeGeneralUsageSection(out, sysopName, stats, newUsers);
  });
}

}  // namespace quorvale
