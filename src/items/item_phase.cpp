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

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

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

namespace {

// Reads the `numbers` integers that follow the name field of `width`
// characters into values[0 .. numbers - 1].
void parseNumbers(std::string_view line, std::size_t width, int numbers, Count* values,
                  const std::string& fileName, long lineNumber) {
  std::size_t pos = std::min(width, line.size());
  for (int k = 0; k < numbers; ++k) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    std::size_t start = pos;
    while (pos < line.size() && !isBlank(line[pos])) ++pos;
    std::string_view token = line.substr(start, pos - start);
    if (token.empty()) {
      failFile(fileName, "line " + std::to_string(lineNumber) + ": a number is missing after the " +
                             std::to_string(width) + "-character name field");
    }
    std::optional<Count> value = parseCount(token);
    if (!value) {
      failFile(fileName, "line " + std::to_string(lineNumber) + ": \"" +
                             std::string(leading(token, 20)) +
                             "\" is not a number in the range of a count");
    }
    values[k] = *value;
  }
}

}  // namespace

ItemRecord parseEntryLine(std::string_view line, std::size_t width, int numbers,
                          const std::string& fileName, long lineNumber) {
  Count values[2] = {0, 0};
  parseNumbers(line, width, numbers, values, fileName, lineNumber);
  ItemRecord entry;
  entry.nameField = std::string(leading(line, width));
  entry.count = values[0];
  entry.minutes = values[1];
  return entry;
}

ItemTable readItemEntries(TextReader& reader, std::size_t width, bool withMinutes,
                          std::size_t limit) {
  ItemTable table;
  reader.skipLine();
  reader.skipLine();
  while (!reader.atEnd() && (limit == 0 || table.size() < limit)) {
    long lineNumber = reader.lineNumber();
    std::string_view line = reader.readLineView();
    table.push_back(parseEntryLine(line, width, withMinutes ? 2 : 1, reader.name(), lineNumber));
  }
  return table;
}

std::optional<TextReader> openDataFile(const char* dataFile) {
  // Only a file that is not there is created anew; one that is there but
  // cannot be read keeps its totals and stops the run.
  return TextReader::openIfPresent(hostPath(dataFile), dataFile, TextSource::kOwnFile);
}

ItemTable loadItemTable(const ItemPhase& phase) {
  std::optional<TextReader> reader = openDataFile(phase.dataFile);
  if (!reader) {
    console::writeLine(phase.missingMessage);
    replaceFile(hostPath(phase.dataFile), "");
    return {};
  }
  return readItemEntries(*reader, phase.nameWidth, phase.withMinutes);
}

ItemTable readItemTableIfAny(const ItemPhase& phase) {
  std::optional<TextReader> reader = openDataFile(phase.dataFile);
  return reader ? readItemEntries(*reader, phase.nameWidth, phase.withMinutes) : ItemTable{};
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

  while (!extract.atEnd()) {
    long lineNumber = extract.lineNumber();
    std::string_view line = extract.readLineView();
    Count minutes = 0;
    std::string_view name;
    if (phase.withMinutes) {
      parseNumbers(line, phase.nameWidth, 1, &minutes, extract.name(), lineNumber);
      name = leading(line, phase.nameWidth);
    } else {
      name = phase.wholeLineIsName ? line : leading(line, phase.nameWidth);
    }
    std::size_t entry = index.find(name);
    if (entry == kNone) {
      ItemRecord added;
      added.nameField = std::string(leading(name, phase.nameWidth));
      added.count = 1;
      added.minutes = minutes;
      index.add(added.nameField, table.size());
      table.push_back(std::move(added));
      continue;
    }
    for (; entry != kNone; entry = index.next[entry]) {
      increase(table[entry].count, 1, phase.dataFile);
      if (phase.withMinutes) increase(table[entry].minutes, minutes, phase.dataFile);
    }
  }
}

ItemTable loadAndMerge(const ItemPhase& phase) {
  ItemTable table = loadItemTable(phase);
  TextReader extract = TextReader::openOrFail(hostPath(phase.extractFile), phase.extractFile);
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

std::string formatDataFile(const DataFileForm& form,
                           const std::vector<const ItemRecord*>& entries) {
  std::string out;
  for (const char* header : form.header) {
    if (header == nullptr) continue;
    out += header;
    out += "\r\n";
  }
  for (const ItemRecord* e : entries) {
    appendRightAligned(out, e->nameField, form.nameAlign);
    out += form.nameGap;
    appendRightAligned(out, decimal(e->count), form.countWidth);
    if (form.minutesWidth != 0) appendRightAligned(out, decimal(e->minutes), form.minutesWidth);
    out += "\r\n";
  }
  return out;
}

void saveRanking(const ItemPhase& phase, const DataFileForm& form, const ItemTable& table) {
  std::vector<const ItemRecord*> entries;
  entries.reserve(table.size());
  for (std::size_t i = table.size(); i > 0; --i) entries.push_back(&table[i - 1]);
  replaceFile(hostPath(phase.dataFile), formatDataFile(form, entries));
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
  TextReader reader =
      TextReader::openOrFail(hostPath(phase.dataFile), phase.dataFile, TextSource::kOwnFile);
  return readItemEntries(reader, phase.nameWidth, phase.withMinutes, section.limit);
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
