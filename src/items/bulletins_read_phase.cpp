// Bulletins read: one entry per bulletin number 1 to 99, named from
// TriBBS's bulletin menu. "DAT5.pas" holds the totals by number, written
// before the ranking; the section lists every bulletin read, from the
// ranked table, all 99 entries sorted, zero counts included.
#include <optional>

#include "board/configuration.h"
#include "board/general_stats.h"
#include "board/item_lines.h"
#include "board/tribbs_files.h"
#include "common/console.h"
#include "common/exchange_sort.h"
#include "common/failure.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "fs/phase_context.h"
#include "items/item_phase.h"
#include "items/item_phases.h"

namespace quorvale {

namespace {

constexpr std::size_t kBulletinNumbers = kMenuBulletins;  // numbers 1 to 99

constexpr const char* kDataFile = dataFileOf(kBulletinReadLines);

const RankedSection kTopBulletinsSection[] = {{
    .searchMessage = "Searching Top Bulletin(s) Read",
    .stemLine = 20,
    .titleBlanks = 31,
    .title = "-= Top Bulletins =-  ",
    .key = RankKey::kCount,
    .percentCounter = kBulletinsRead,
    .limit = 0,
    .cellsPerLine = 1,
    .putEntry = putCountShareLine,
    .form = &kBulletinsReadData,
}};
const RankedSection& kTopBulletins = kTopBulletinsSection[0];

// Adds this run's reads: line k of "Tem5.pas" holds the reads of bulletin k.
void addThisRun(Stage& stage, ItemTable& table) {
  const char* extractFile = extractFileOf(kBulletinReadLines);
  TextReader extract = TextReader::openOrFail(stage, hostPath(stage, extractFile), extractFile);
  for (ItemRecord& entry : table) increase(entry.count, readBulletinReads(extract), extractFile);
}

// Reads "DAT5.pas" into `table`, line k to bulletin k (at most 99 lines).
// False when the file is missing.
bool readTotals(Stage& stage, ItemTable& table) {
  std::optional<TextReader> reader = openItemDataFile(stage, kBulletinReadLines);
  if (!reader) return false;
  std::string line;
  for (ItemRecord& entry : table) {
    if (reader->atEnd()) break;
    long lineNumber = reader->lineNumber();
    reader->readLine(line);
    entry = parseItemEntry(line, kBulletinReadLines, reader->name(), lineNumber);
  }
  return true;
}

// Adds the totals of "DAT5.pas", line k to bulletin k; the stored names are
// not used. A missing file is reported and created empty.
void addTotals(PhaseContext& context, ItemTable& table) {
  Stage& stage = context.stage;
  ItemTable stored(table.size());
  if (!readTotals(stage, stored)) {
    console::writeLine(kBulletinsReadPhase.missingMessage, context.console);
    replaceFile(stage, hostPath(stage, kDataFile), "");
    return;
  }
  for (std::size_t k = 0; k < table.size(); ++k) {
    increase(table[k].count, stored[k].count, kDataFile);
  }
}

// The phase's run: it takes no table merged ahead and makes none of the
// night (the history reads "Tem5.pas" itself).
void runBulletinsReadPhase(PhaseContext& context, const ItemPhase& phase,
                           std::optional<ItemTableAhead>, std::optional<ItemTable>*) {
  Stage& stage = context.stage;
  announcePhase(context, phase.heading);
  Count base = counter(readStats(context, DataRead::kOrFail), kTopBulletins.percentCounter);
  SectionFiles files = readSectionFiles(stage, kTopBulletins.stemLine);
  std::string tribbsDirectory = configurationLine(stage, 5);

  ItemTable table(kBulletinNumbers);
  std::string menuPath = hostPath(stage, dosJoin(tribbsDirectory, kBulletinMenu));
  std::optional<TextReader> menu = TextReader::open(stage, menuPath, menuPath);
  // The run checks for the menu before it changes anything; one that has
  // gone since ends the run here.
  if (!menu) endRunForMissingMenu(context, missingMenuMessage(menuPath, tribbsDirectory));
  std::vector<std::string> names = readBulletinMenu(*menu);
  for (std::size_t k = 0; k < names.size(); ++k) table[k].nameField = std::move(names[k]);
  menu.reset();

  addThisRun(stage, table);
  addTotals(context, table);

  std::vector<const ItemRecord*> byNumber;
  for (const ItemRecord& entry : table) byNumber.push_back(&entry);
  replaceFile(stage, hostPath(stage, kDataFile), formatItemDataFile(kBulletinsReadData, byNumber));

  console::writeLine(kTopBulletins.searchMessage, context.console);
  rankItems(table, kTopBulletins.key);
  std::vector<ItemRecord> shown;
  for (std::size_t i = table.size(); i > 0; --i) {
    if (table[i - 1].count > 0) shown.push_back(table[i - 1]);
  }
  writeItemSection(context, kTopBulletins, shown, base, files);
}

void checkBulletinsReadData(PhaseContext& context, const ItemPhase&) {
  ItemTable stored(kBulletinNumbers);
  readTotals(context.stage, stored);
}

}  // namespace

constinit const ItemPhase kBulletinsReadPhase = {
    .heading = "Bulletins Related Statistics",
    .missingMessage = "Bulletin Data file not found...  Creating new data",
    .lines = &kBulletinReadLines,
    .sections = kTopBulletinsSection,
    .run = runBulletinsReadPhase,
    .check = checkBulletinsReadData,
};

std::string missingMenuMessage(const std::string& menuPath, const std::string& tribbsDirectory) {
  return menuPath +
         ": bulletin menu not found (configuration line 5 names the TriBBS directory \"" +
         tribbsDirectory + "\")";
}

void endRunForMissingMenu(PhaseContext& context, const std::string& message) {
  console::writeLine("BULLETIN.MNU not found!!!!", context.console);
  console::flush(context.console);
  endRunForMissingFile(message);
}

std::vector<RankedBulletin> bulletinsReadRanking(Stage& stage) {
  ItemTable table(kBulletinNumbers);
  readTotals(stage, table);
  // The numbers are sorted rather than the entries: the same exchanges as
  // rankItems() makes, so the same order.
  std::vector<std::size_t> order(table.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  exchangeSort(order, [&table](std::size_t k) { return table[k].count; });
  std::vector<RankedBulletin> ranking;
  for (std::size_t i = order.size(); i > 0; --i) {
    const ItemRecord& entry = table[order[i - 1]];
    if (entry.count > 0) ranking.push_back({static_cast<int>(order[i - 1]) + 1, entry});
  }
  return ranking;
}

}  // namespace quorvale
