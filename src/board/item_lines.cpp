/*
 * Reads item lines by their fixed columns and writes the item data files. ItemLines says where the
 * name field ends and whether minutes follow; DataFileForm says how an entry is laid out when
 * written. The extract lines with minutes and all data-file entries take their numbers through
 * parseNumbers, so a damaged line stops the run with the same messages. Name fields are kept with
 * their blanks, so an entry that is read and written again keeps its columns.
 */
#include "board/item_lines.h"

#include <algorithm>

#include "common/failure.h"
#include "common/text.h"
#include "common/text_fields.h"
#include "fs/paths.h"

namespace quorvale {

// The stored name field already has its 12 columns, so it is written unaligned, then one blank and
// the bare count: "    FILE.ZIP 7".
const DataFileForm kDownloadsData = {
    .header = {"   File Name|Count", "   ---------------"},
    .nameAlign = 0,
    .nameGap = " ",
    .countWidth = 0,
    .minutesWidth = 0,
};

const DataFileForm kDoorsRankingData = {
    .header = {"                Door Name       Count    Min Used",
               "                ---------------------------------"},
    .nameAlign = 41,
    .nameGap = "",
    .countWidth = 12,
    .minutesWidth = 12,
};

// One blank wider than the ranking form, 66 columns against 65. Both read back alike, because the
// numbers are looked for after column 41 with blanks passed over.
const DataFileForm kDoorsRestingData = {
    .header = {"                Door Name        Count    Min Used",
               "              ------------------------------------"},
    .nameAlign = 41,
    .nameGap = " ",
    .countWidth = 12,
    .minutesWidth = 12,
};

const DataFileForm kConferencesData = {
    .header = {"                    Conf Name|Count", "                    ---------------"},
    .nameAlign = 41,
    .nameGap = " ",
    .countWidth = 0,
    .minutesWidth = 0,
};

// A null header is left out when writing, so the first line is already an entry.
const DataFileForm kBulletinsReadData = {
    .header = {nullptr, nullptr},
    .nameAlign = 41,
    .nameGap = "",
    .countWidth = 5,
    .minutesWidth = 0,
};

namespace {

// Reads the `numbers` integers that follow the name field of `width`
// characters into values[0 .. numbers - 1].
void parseNumbers(std::string_view line, std::size_t width, int numbers, Count* values,
                  const std::string& fileName, long lineNumber) {
  // A line shorter than its name field would put the start beyond its end; held to the end, it
  // finds no word and is reported as a missing number.
  std::size_t pos = std::min(width, line.size());
  for (int k = 0; k < numbers; ++k) {
    // Moves `pos` past the word, so the next round finds the number after it: "  12  340" gives
    // 12, then 340.
    IntegerWord number = integerAfterBlanks(line, pos);
    if (number.word.empty()) {
      failFile(fileName, "line " + std::to_string(lineNumber) + ": a number is missing after the " +
                             std::to_string(width) + "-character name field");
    }
    if (!number.value) {
      failFile(fileName, "line " + std::to_string(lineNumber) + ": \"" +
                             std::string(leading(number.word, 20)) +
                             "\" is not a number in the range of a count");
    }
    values[k] = *number.value;
  }
}

}  // namespace

ItemUse readItemUse(TextReader& extract, const ItemLines& lines) {
  // Taken before the read, which moves the reader on to the next line.
  long lineNumber = extract.lineNumber();
  std::string_view line = extract.readLineView();
  ItemUse use;
  if (lines.withMinutes) {
    parseNumbers(line, lines.nameWidth, 1, &use.minutes, extract.name(), lineNumber);
    use.name = leading(line, lines.nameWidth);
  } else {
    // A file name longer than 12 characters is kept whole, while a conference name ends at column
    // 41.
    use.name = lines.wholeLineIsName ? line : leading(line, lines.nameWidth);
  }
  return use;
}

Count readBulletinReads(TextReader& extract) {
  // Where no integer is left the bulletin counts 0 reads and the run goes on, unlike
  // parseItemEntry, which stops it.
  Count reads = extract.readIntegerIfAny().value_or(0);
  extract.skipLine();
  return reads;
}

ItemRecord parseItemEntry(std::string_view line, const ItemLines& lines,
                          const std::string& fileName, long lineNumber) {
  // The second value stays 0 when only the count is read, so entries without minutes hold 0.
  Count values[2] = {0, 0};
  parseNumbers(line, lines.nameWidth, lines.withMinutes ? 2 : 1, values, fileName, lineNumber);
  ItemRecord entry;
  entry.nameField = std::string(leading(line, lines.nameWidth));
  entry.count = values[0];
  entry.minutes = values[1];
  return entry;
}

ItemTable readItemEntries(TextReader& reader, const ItemLines& lines, std::size_t limit) {
  ItemTable table;
  // Two lines are skipped whatever they hold, so a file without headers, as kBulletinsReadData
  // writes it, would lose its first two entries here.
  reader.skipHeaderLines(2);
  // Lines beyond the limit are not read at all, so damage in them goes unnoticed: a limit of 3
  // parses three entries and leaves the rest.
  while (!reader.atEnd() && (limit == 0 || table.size() < limit)) {
    long lineNumber = reader.lineNumber();
    std::string_view line = reader.readLineView();
    table.push_back(parseItemEntry(line, lines, reader.name(), lineNumber));
  }
  return table;
}

std::optional<TextReader> openItemDataFile(Stage& stage, const ItemLines& lines) {
  // Only a file that is not there is created anew; one that is there but
  // cannot be read keeps its totals and stops the run.
  const char* name = dataFileOf(lines);
  return TextReader::openIfPresent(stage, hostPath(stage, name), name, TextSource::kOwnFile);
}

std::string formatItemDataFile(const DataFileForm& form,
                               const std::vector<const ItemRecord*>& entries) {
  std::string out;
  for (const char* header : form.header) {
    if (header == nullptr) continue;
    out += header;
    out += "\r\n";
  }
  // Entries are written in the order given, without sorting; the pointers are only read and must
  // not be null.
  for (const ItemRecord* e : entries) {
    appendRightAligned(out, e->nameField, form.nameAlign);
    out += form.nameGap;
    appendRightAligned(out, decimal(e->count), form.countWidth);
    // Width 0 means different things: it leaves the minutes out altogether, while a count of width
    // 0 is still written, just without padding.
    if (form.minutesWidth != 0) appendRightAligned(out, decimal(e->minutes), form.minutesWidth);
    out += "\r\n";
  }
  return out;
}

}  // namespace quorvale
