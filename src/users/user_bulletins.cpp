/*
 * Turns the ranked work files into bulletin sections. A fixed table gives each list its title,
 * layout and configuration line; the writer walks it in order and passes a callback that reads the
 * ranking and lays out one section for the bulletin file at hand. The work files must therefore be
 * built before this step runs.
 */
#include "users/user_bulletins.h"

#include "board/configuration.h"
#include "board/general_stats.h"
#include "bulletin/bulletin_writer.h"
#include "bulletin/page_layout.h"
#include "common/console.h"
#include "fs/paths.h"
#include "fs/phase_context.h"
#include "users/top_users.h"

namespace quorvale {

namespace {

// A minimum width: a longer count such as 123456 is written whole and pushes the rest of its line
// to the right.
constexpr std::size_t kPairCountWidth = 5;

const std::array<UserSection, kUserCounts> kUserSections = {{
    {UserCount::kUploads, 6, "-= Top Uploader(s) =-", 32, BodyLayout::Pair, kFirstListOpening},
    {UserCount::kDownloads, 7, "-= Top Downloader(s) =-", 31, BodyLayout::Pair, kListOpening},
    {UserCount::kDoors, 8, "-= Top Door User(s) =-", 31, BodyLayout::Pair, kListOpening},
    {UserCount::kMessages, 9, "-= Top Message User(s) =-", 31, BodyLayout::Pair, kListOpening},
    {UserCount::kPages, 10, "-= Top Pager(s) =-", 31, BodyLayout::Pair, kListOpening},
    {UserCount::kBulletins, 11, "-= Top Bulletin User(s) =-", 31, BodyLayout::Pair, kListOpening},
    {UserCount::kQuestionnaires, 12, "-= Top Questionnaire User(s) =-", 31, BodyLayout::Pair,
     kListOpening},
    {UserCount::kCalls, 13, "-= Top Callers by Times On =-", 31, BodyLayout::Pair, kListOpening},
    {UserCount::kOnlineMinutes, 14, "-= Top Callers by Online Duration =-", 25,
     BodyLayout::Duration, kListOpening},
    {UserCount::kHangups, 15, "-= Top Callers by Hangups =-", 31, BodyLayout::Pair, kListOpening},
}};

// Two digits at least: a "0" before a value below 10.
void putPairEntry(BulletinText& out, const TopEntry& entry, std::size_t position) {
  putColour(out, Colour::Cyan);
  putName(out, entry.nameField);
  putColour(out, Colour::Red);
  putNumber(out, entry.count, kPairCountWidth);
  // Positions count from 1, so the second user of each pair closes the line.
  if (position % 2 == 0) endLine(out);
}

void putDurationEntry(BulletinText& out, const TopEntry& entry, Count totalMinutes) {
  putColour(out, Colour::Cyan);
  putName(out, entry.nameField);
  put(out, "   ");
  putColour(out, Colour::Yellow);
  put(out, hoursAndMinutes(entry.count));
  putPercentCell(out, entry.count, totalMinutes);
  endLine(out);
}

}  // namespace

const std::array<UserSection, kUserCounts>& userSections() {
  return kUserSections;
}

void putUserSection(BulletinText& out, const UserSection& section,
                    const std::vector<TopEntry>& entries, Count totalMinutes) {
  put(out, out.listBulletin ? section.listOpening : kNextPage);
  endLine(out);
  putTitle(out, section.titleBlanks, section.title);
  endLine(out);
  for (std::size_t q = 1; q <= entries.size() && q <= kTopEntriesShown; ++q) {
    const TopEntry& entry = entries[q - 1];
    // A skipped entry still uses up its position. The pairs stay intact because the ranking puts
    // the largest counts first, which leaves the zeros at the end.
    if (entry.count == 0) continue;
    if (section.layout == BodyLayout::Pair) {
      putPairEntry(out, entry, q);
    } else {
      putDurationEntry(out, entry, totalMinutes);
    }
  }
  // After an odd number of pairs entries this first line end only closes the half-filled line, so
  // one empty line follows instead of two.
  endLine(out);
  endLine(out);
}

void writeUserBulletins(PhaseContext& context) {
  Stage& stage = context.stage;
  announcePhase(context, "Updating Users Specific Bulletins");
  // Read once ahead of the loop, so the shares in every bulletin file rest on the same total.
  Count totalMinutes = counter(readStats(context, DataRead::kOrFail), kOnlineMinutesTotal);
  std::string ansi = configurationLine(stage, 3);
  std::string ascii = configurationLine(stage, 4);

  for (const UserSection& section : kUserSections) {
    // An empty name here means that the section goes to the main bulletin alone.
    std::string stem = configurationLine(stage, section.configurationLine);
    std::string workFile = hostPath(stage, topUserLists()[countIndex(section.list)].workFile);
    // Each bulletin file reads the work file afresh.
    writeSection(context, ansi, ascii, stem, [&](BulletinText& out) {
      TextReader reader = TextReader::openOrFail(stage, workFile, workFile);
      putUserSection(out, section, readRankingEntries(reader, kTopEntriesShown), totalMinutes);
    });
  }
}

}  // namespace quorvale
