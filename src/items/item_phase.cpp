#include "items/item_phase.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "board/configuration.h"
#include "bulletin/page_layout.h"
#include "common/console.h"
#include "common/exchange_sort.h"
#include "common/failure.h"
#include "common/files.h"
#include "common/name_index.h"
#include "common/paths.h"
#include "common/text.h"

namespace quorvale {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Entries by name field. An equal name may stand in several entries (a data
// file edited by hand); they are chained, and each of them takes the use,
// the latest entry first.
struct EntryIndex {
  NameIndex names;
  std::vector<std::size_t> latest;  // by name number: its latest entry
  std::vector<std::size_t>
      next;  // by entry: the entry before it with the same name field, or kNone

  void add(std::string_view name, std::size_t entry) {
    bool added = false;
    std::uint32_t number = addName(names, name, &added);
    if (added) {
      latest.push_back(entry);
      next.push_back(kNone);
    } else {
      next.push_back(latest[number]);
      latest[number] = entry;
    }
  }

  std::size_t find(std::string_view name) const {
    std::uint32_t number = findName(names, name);
    return number == kNoName ? kNone : latest[number];
  }
};

}  // namespace

ItemTable loadItemTable(const ItemPhase& phase) {
  std::optional<TextReader> reader = openItemDataFile(*phase.lines);
  if (!reader) {
    console::writeLine(phase.missingMessage);
    replaceFile(hostPath(dataFileOf(*phase.lines)), "");
    return {};
  }
  return readItemEntries(*reader, *phase.lines);
}

ItemTable readItemTableIfAny(const ItemPhase& phase) {
  std::optional<TextReader> reader = openItemDataFile(*phase.lines);
  return reader ? readItemEntries(*reader, *phase.lines) : ItemTable{};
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

void checkItemDataFile(const ItemPhase& phase) {
  readItemTableIfAny(phase);
}

void mergeExtract(const ItemPhase& phase, TextReader& extract, ItemTable& table) {
  EntryIndex index;
  index.next.reserve(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) index.add(table[i].nameField, i);

  const ItemLines& lines = *phase.lines;
  const char* dataFile = dataFileOf(lines);
  while (!extract.atEnd()) {
    ItemUse use = readItemUse(extract, lines);
    std::string_view name = use.name;
    Count minutes = use.minutes;
    std::size_t entry = index.find(name);
    if (entry == kNone) {
      ItemRecord added;
      added.nameField = std::string(leading(name, lines.nameWidth));
      added.count = 1;
      added.minutes = minutes;
      index.add(added.nameField, table.size());
      table.push_back(std::move(added));
      continue;
    }
    for (; entry != kNone; entry = index.next[entry]) {
      increase(table[entry].count, 1, dataFile);
      if (lines.withMinutes) increase(table[entry].minutes, minutes, dataFile);
    }
  }
}

ItemTable loadAndMerge(const ItemPhase& phase) {
  ItemTable table = loadItemTable(phase);
  const char* extractFile = extractFileOf(*phase.lines);
  TextReader extract = TextReader::openOrFail(hostPath(extractFile), extractFile);
  mergeExtract(phase, extract, table);
  return table;
}

void rankItems(ItemTable& table, RankKey key) {
  if (key == RankKey::kCount) {
    exchangeSort(table, [](const ItemRecord& e) { return e.count; });
  } else {
    exchangeSort(table, [](const ItemRecord& e) { return e.minutes; });
  }
}

void saveRanking(const ItemPhase& phase, const DataFileForm& form, const ItemTable& table) {
  std::vector<const ItemRecord*> entries;
  entries.reserve(table.size());
  for (std::size_t i = table.size(); i > 0; --i) entries.push_back(&table[i - 1]);
  replaceFile(hostPath(dataFileOf(*phase.lines)), formatItemDataFile(form, entries));
}

SectionFiles readSectionFiles(int stemLine) {
  SectionFiles files;
  files.ansiLine = configurationLine(3);
  files.asciiLine = configurationLine(4);
  files.stem = configurationLine(stemLine);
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

void writeItemSection(const RankedSection& section, const std::vector<ItemRecord>& shown,
                      Count base, const SectionFiles& files) {
  writeSection(files.ansiLine, files.asciiLine, files.stem,
               [&](BulletinText& out) { putItemSection(out, section, shown, base); });
}

std::vector<ItemRecord> readBackRanking(const ItemPhase& phase, const RankedSection& section) {
  const char* dataFile = dataFileOf(*phase.lines);
  TextReader reader = TextReader::openOrFail(hostPath(dataFile), dataFile, TextSource::kOwnFile);
  return readItemEntries(reader, *phase.lines, section.limit);
}

void publishRanking(const ItemPhase& phase, const RankedSection& section, const ItemTable& table,
                    Count base, const SectionFiles& files) {
  saveRanking(phase, *section.form, table);
  console::writeLine(section.searchMessage);
  writeItemSection(section, readBackRanking(phase, section), base, files);
}

void runItemPhase(const ItemPhase& phase, const RankedSection& section) {
  announcePhase(phase.heading);
  Count base = section.percentCounter == 0 ? 0 : counter(readSavedStats(), section.percentCounter);
  SectionFiles files = readSectionFiles(section.stemLine);
  ItemTable table = loadAndMerge(phase);
  rankItems(table, section.key);
  publishRanking(phase, section, table, base, files);
}

void putCountShareLine(BulletinText& out, const ItemRecord& entry, Count base) {
  putColour(out, Colour::Cyan);
  put(out, rightAligned(entry.nameField, 43));
  putColour(out, Colour::Red);
  putNumber(out, entry.count, 12);
  putPercentCell(out, entry.count, base);
}

}  // namespace quorvale
