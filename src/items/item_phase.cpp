#include "items/item_phase.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "board/configuration.h"
#include "bulletin/page_layout.h"
#include "common/console.h"
#include "common/exchange_sort.h"
#include "common/failure.h"
#include "common/name_index.h"
#include "common/text.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "fs/phase_context.h"

namespace quorvale {

namespace {

// Entries by name field. An equal name may stand in several entries (a data
// file edited by hand); each of them takes the use. The order in which they
// take it tells only which total a failure names when a sum leaves 32 bits
// and the run stops (for a door, its count or its minutes): the item merge
// has always reached the latest entry of a name first, where the user
// store's reaches the earliest (users/user_store.cpp), and each keeps its
// order so that such a failure stays as it was.
NameEntries indexOf(const ItemTable& table) {
  NameEntries index;
  index.order = EntryOrder::kLatestFirst;
  index.next.reserve(table.size());
  for (const ItemRecord& entry : table) addEntry(index, entry.nameField);
  return index;
}

void createItemDataFile(PhaseContext& context, const ItemPhase& phase) {
  Stage& stage = context.stage;
  console::writeLine(phase.missingMessage, context.console);
  replaceFile(stage, hostPath(stage, dataFileOf(*phase.lines)), "");
}

// Adds one use of `name` to the table, where `entry` is the first entry of
// the name (kNoName: no entry has it, and one is added).
// With `touches`, notes the entry it reaches.
void foldUse(const ItemLines& lines, ItemTable& table, NameEntries& index, std::string_view name,
             Count minutes, std::uint32_t entry, ItemTouches* touches) {
  if (entry == kNoName) {
    ItemRecord added;
    added.nameField = std::string(leading(name, lines.nameWidth));
    added.count = 1;
    added.minutes = minutes;
    addEntry(index, added.nameField);
    if (touches != nullptr) touches->touch(static_cast<std::uint32_t>(table.size()), {});
    table.push_back(std::move(added));
    return;
  }
  if (touches != nullptr) {
    if (nextEntry(index, entry) != kNoName) touches->oneEntryEach = false;
    touches->touch(entry, {table[entry].count, table[entry].minutes});
  }
  const char* dataFile = dataFileOf(lines);
  for (; entry != kNoName; entry = nextEntry(index, entry)) {
    increase(table[entry].count, 1, dataFile);
    if (lines.withMinutes) increase(table[entry].minutes, minutes, dataFile);
  }
}

// Adds the lines from where `extract` stands to its end (mergeExtract()).
void mergeUses(const ItemLines& lines, TextReader& extract, ItemTable& table, NameEntries& index,
               ItemTouches* touches) {
  while (!extract.atEnd()) {
    ItemUse use = readItemUse(extract, lines);
    foldUse(lines, table, index, use.name, use.minutes, firstEntry(index, use.name), touches);
  }
}

}  // namespace

std::optional<ItemTable> readItemTable(PhaseContext& context, const ItemPhase& phase, DataRead mode,
                                       std::size_t limit) {
  Stage& stage = context.stage;
  const char* dataFile = dataFileOf(*phase.lines);
  std::optional<TextReader> reader;
  if (mode == DataRead::kOrFail) {
    reader =
        TextReader::openOrFail(stage, hostPath(stage, dataFile), dataFile, TextSource::kOwnFile);
  } else {
    reader = openItemDataFile(stage, *phase.lines);
  }
  if (!reader) {
    if (mode != DataRead::kOrCreate) return std::nullopt;
    createItemDataFile(context, phase);
    return ItemTable{};
  }
  ItemTable table = readItemEntries(*reader, *phase.lines, limit);
  if (mode == DataRead::kChecked) return std::nullopt;
  return table;
}

bool holdsRanking(const ItemTable& table, RankKey key) {
  auto keyOf = [key](const ItemRecord& e) { return key == RankKey::kCount ? e.count : e.minutes; };
  auto larger = [&keyOf](const ItemRecord& a, const ItemRecord& b) { return keyOf(a) > keyOf(b); };
  return std::is_sorted(table.begin(), table.end(), larger);
}

std::vector<ItemRecord> rankingOf(ItemTable table, RankKey key) {
  if (holdsRanking(table, key)) return table;
  rankItems(table, key);
  std::reverse(table.begin(), table.end());
  return table;
}

std::vector<ItemRecord> itemRanking(PhaseContext& context, const ItemPhase& phase, RankKey key) {
  return rankingOf(readItemTable(context, phase, DataRead::kIfAny).value_or(ItemTable{}), key);
}

void checkItemDataFile(PhaseContext& context, const ItemPhase& phase) {
  readItemTable(context, phase, DataRead::kChecked);
}

void mergeExtract(const ItemPhase& phase, TextReader& extract, ItemTable& table,
                  ItemTouches* touches) {
  NameEntries index = indexOf(table);
  mergeUses(*phase.lines, extract, table, index, touches);
}

std::optional<ItemTable> touchedDifference(const ItemTable& after, const ItemTouches& touches) {
  if (!touches.oneEntryEach) return std::nullopt;
  ItemTable uses;
  uses.reserve(touches.entries.size());
  for (std::size_t k = 0; k < touches.entries.size(); ++k) {
    ItemRecord record = after[touches.entries[k]];
    record.count -= touches.before[k][0];
    record.minutes -= touches.before[k][1];
    uses.push_back(std::move(record));
  }
  return uses;
}

namespace {

// One use read from a block of an extract, with the hash of its name.
struct BlockUse {
  std::string_view name;
  std::uint32_t hash;
  Count minutes;
};

// Merges a block of whole lines: its uses are read first, by the rule of
// the file (the names stay in the block's reader), then folded in in order
// while what their lookups touch is fetched ahead.
void mergeBlock(const ItemLines& lines, TextReader& extract, ItemTable& table, NameEntries& index,
                std::vector<BlockUse>& uses, ItemTouches& touches) {
  uses.clear();
  while (!extract.atEnd()) {
    ItemUse use = readItemUse(extract, lines);
    uses.push_back({use.name, nameHash(use.name), use.minutes});
  }
  foldFetchingAhead(
      index, uses.size(), [&uses](std::size_t i) { return uses[i].hash; },
      [&table](std::uint32_t entry) { __builtin_prefetch(&table[entry]); },
      [&](std::size_t i) {
        const BlockUse& use = uses[i];
        foldUse(lines, table, index, use.name, use.minutes,
                firstEntryByHash(index, use.name, use.hash), &touches);
      });
}

}  // namespace

void startItemMerge(Stage& stage, const ItemPhase& phase, BlockStream& blocks, WorkPool& pool,
                    ItemTableAhead& ahead) {
  struct Merge {
    std::optional<NameEntries> index;
    std::vector<BlockUse> uses;
  };
  auto merge = std::make_shared<Merge>();
  auto load = [&stage, &pool, &phase, &ahead, merge] {
    PhaseContext context{stage, pool};
    std::optional<ItemTable> table = readItemTable(context, phase, DataRead::kIfAny);
    ahead.dataFileMissing = !table;
    if (table) ahead.table = std::move(*table);
    merge->index = indexOf(ahead.table);
  };
  auto fold = [&phase, &ahead, merge](TextReader& lines) {
    mergeBlock(*phase.lines, lines, ahead.table, *merge->index, merge->uses, ahead.touches);
  };
  startBlocks(blocks, pool, extractFileOf(*phase.lines), load, fold);
}

ItemTable loadAndMerge(PhaseContext& context, const ItemPhase& phase,
                       std::optional<ItemTableAhead> ahead, std::optional<ItemTable>* night) {
  Stage& stage = context.stage;
  if (ahead) {
    if (ahead->dataFileMissing) createItemDataFile(context, phase);
    if (night != nullptr) *night = touchedDifference(ahead->table, ahead->touches);
    return std::move(ahead->table);
  }
  ItemTable table = std::move(*readItemTable(context, phase, DataRead::kOrCreate));
  const char* extractFile = extractFileOf(*phase.lines);
  TextReader extract = TextReader::openOrFail(stage, hostPath(stage, extractFile), extractFile);
  ItemTouches touches;
  mergeExtract(phase, extract, table, night != nullptr ? &touches : nullptr);
  if (night != nullptr) *night = touchedDifference(table, touches);
  return table;
}

void rankItems(ItemTable& table, RankKey key) {
  if (key == RankKey::kCount) {
    exchangeSort(table, [](const ItemRecord& e) { return e.count; });
  } else {
    exchangeSort(table, [](const ItemRecord& e) { return e.minutes; });
  }
}

void saveRanking(Stage& stage, const ItemPhase& phase, const DataFileForm& form,
                 const ItemTable& table) {
  std::vector<const ItemRecord*> entries;
  entries.reserve(table.size());
  for (std::size_t i = table.size(); i > 0; --i) entries.push_back(&table[i - 1]);
  replaceFile(stage, hostPath(stage, dataFileOf(*phase.lines)), formatItemDataFile(form, entries));
}

SectionFiles readSectionFiles(Stage& stage, int stemLine) {
  SectionFiles files;
  files.ansiLine = configurationLine(stage, 3);
  files.asciiLine = configurationLine(stage, 4);
  files.stem = configurationLine(stage, stemLine);
  return files;
}

void putItemSection(BulletinText& out, const RankedSection& section,
                    const std::vector<ItemRecord>& shown, Count base) {
  put(out, out.listBulletin ? kListOpening : kNextPage);
  endLine(out);
  putTitle(out, section.titleBlanks, section.title);
  endLine(out);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    section.putEntry(out, shown[i], base);
    if ((i + 1) % section.cellsPerLine == 0) endLine(out);
  }
  // The first break ends a line of fewer cells than a full one.
  endLine(out);
  endLine(out);
}

void writeItemSection(PhaseContext& context, const RankedSection& section,
                      const std::vector<ItemRecord>& shown, Count base, const SectionFiles& files) {
  writeSection(context, files.ansiLine, files.asciiLine, files.stem,
               [&](BulletinText& out) { putItemSection(out, section, shown, base); });
}

void publishRanking(PhaseContext& context, const ItemPhase& phase, const RankedSection& section,
                    const ItemTable& table, Count base, const SectionFiles& files) {
  Stage& stage = context.stage;
  saveRanking(stage, phase, *section.form, table);
  console::writeLine(section.searchMessage, context.console);
  writeItemSection(context, section,
                   *readItemTable(context, phase, DataRead::kOrFail, section.limit), base, files);
}

void runOneRanking(PhaseContext& context, const ItemPhase& phase,
                   std::optional<ItemTableAhead> ahead, std::optional<ItemTable>* night) {
  Stage& stage = context.stage;
  const RankedSection& section = phase.sections.front();
  announcePhase(context, phase.heading);
  Count base = section.percentCounter == 0
                   ? 0
                   : counter(readStats(context, DataRead::kOrFail), section.percentCounter);
  SectionFiles files = readSectionFiles(stage, section.stemLine);
  ItemTable table = loadAndMerge(context, phase, std::move(ahead), night);
  rankItems(table, section.key);
  publishRanking(context, phase, section, table, base, files);
}

void runItemPhase(PhaseContext& context, const ItemPhase& phase,
                  std::optional<ItemTableAhead> ahead, std::optional<ItemTable>* night) {
  phase.run(context, phase, std::move(ahead), night);
}

void putCountShareLine(BulletinText& out, const ItemRecord& entry, Count base) {
  putColour(out, Colour::Cyan);
  putName(out, rightAligned(entry.nameField, 43));
  putColour(out, Colour::Red);
  putNumber(out, entry.count, 12);
  putPercentCell(out, entry.count, base);
}

}  // namespace quorvale
