// The item lines of the extracts "Tem2.pas" to "Tem5.pas" and of the data
// files "DAT2.pas" to "DAT5.pas": one line per downloaded file, door,
// message conference or bulletin.
//
// An extract line is the item's name right-aligned in its name field (12
// columns for a file name, 41 for the others), a door's line then its
// minutes right-aligned in 9; "Tem5.pas" instead holds 99 lines of one
// number, the reads of bulletins 1 to 99. A data-file line is the name
// field as read, then its count (and a door's minutes) in the columns of
// the file's form, after two header lines (none in "DAT5.pas"). Every
// count these lines hold fits its column or follows the fixed-width name
// field, so no count ever runs into the one before it. The analysis writes
// the extract lines, the item phases read them, read and write the data
// files, and the exports and the board check read those, all through this
// module.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/run_files.h"
#include "common/count.h"
#include "common/text_fields.h"
#include "fs/text_reader.h"

namespace quorvale {

// An entry of an item data file.
struct ItemRecord {
  std::string nameField;  // exactly as read, never trimmed or case-folded
  Count count = 0;
  Count minutes = 0;  // doors only
};

// The entries of a data file, in file order (position 0 is entry 1).
using ItemTable = std::vector<ItemRecord>;

// How the item lines of one set are laid out, in its extract and its data
// file.
struct ItemLines {
  DataSet set;                 // the data file and the extract
  std::size_t nameWidth;       // the name field: the first nameWidth characters of a line
  bool wholeLineIsName;        // an extract line is its name whole (else its name field)
  bool withMinutes;            // entries and extract lines carry minutes
  std::size_t minutesColumns;  // an extract line's minutes right-aligned in this width
};

// "Tem2.pas" and "DAT2.pas".
inline constexpr ItemLines kDownloadLines = {
    .set = DataSet::kDownloads,
    .nameWidth = 12,
    .wholeLineIsName = true,
    .withMinutes = false,
    .minutesColumns = 0,
};

// "Tem3.pas" and "DAT3.pas".
inline constexpr ItemLines kDoorLines = {
    .set = DataSet::kDoors,
    .nameWidth = 41,
    .wholeLineIsName = false,
    .withMinutes = true,
    .minutesColumns = 9,
};

// "Tem4.pas" and "DAT4.pas".
inline constexpr ItemLines kConferenceLines = {
    .set = DataSet::kConferences,
    .nameWidth = 41,
    .wholeLineIsName = false,
    .withMinutes = false,
    .minutesColumns = 0,
};

// "Tem5.pas" (its own lines, see putBulletinReadsLine) and "DAT5.pas".
inline constexpr ItemLines kBulletinReadLines = {
    .set = DataSet::kBulletinsRead,
    .nameWidth = 41,
    .wholeLineIsName = false,
    .withMinutes = false,
    .minutesColumns = 0,
};

// The data file and the extract of `lines`.
constexpr const char* dataFileOf(const ItemLines& lines) {
  return dataFileName(lines.set);
}
constexpr const char* extractFileOf(const ItemLines& lines) {
  return extractFileName(lines.set);
}

// The writers are inline: the analysis writes a line for every use.

// The most characters putItemUseLine writes for `name`.
inline std::size_t itemUseLineMost(const ItemLines& lines, std::string_view name) {
  std::size_t most = std::max(name.size(), lines.nameWidth);
  if (lines.withMinutes) most += std::max(kMostCountCharacters, lines.minutesColumns);
  return most;
}

// Writes the extract line of one use of item `name` (with its minutes for
// a door) at p, without line end; returns the end.
inline char* putItemUseLine(char* p, const ItemLines& lines, std::string_view name,
                            Count minutes = 0) {
  p = putRightAligned(p, name, lines.nameWidth);
  if (lines.withMinutes) p = putRightAlignedCount(p, minutes, lines.minutesColumns);
  return p;
}

// Writes a line of "Tem5.pas", the reads of one bulletin, at p (room for
// kMostCountCharacters); returns the end.
inline char* putBulletinReadsLine(char* p, Count reads) {
  return putRightAlignedCount(p, reads, 0);
}

// One use of an item as an extract line gives it.
struct ItemUse {
  std::string_view name;  // the whole line, or its name field
  Count minutes = 0;
};

// Reads the next extract line of `lines`; the name is valid until the next
// read. A door's line without its minutes, or with a word there that is not
// a number, stops the run naming the file and line.
ItemUse readItemUse(TextReader& extract, const ItemLines& lines);

// Reads the next line of "Tem5.pas": the reads of the next bulletin (0 at
// the end of the file).
Count readBulletinReads(TextReader& extract);

// One layout of an item data file.
struct DataFileForm {
  const char* header[2];     // the two header lines; nullptr for a file without
  std::size_t nameAlign;     // the name field right-aligned in this width (0: as stored)
  const char* nameGap;       // written between the name field and the count
  std::size_t countWidth;    // the count right-aligned in this width (0: none)
  std::size_t minutesWidth;  // the minutes right-aligned in this width; 0: no minutes
};

extern const DataFileForm kDownloadsData;      // "DAT2.pas"
extern const DataFileForm kDoorsRankingData;   // "DAT3.pas" as the sections read it back
extern const DataFileForm kDoorsRestingData;   // "DAT3.pas" as kept between runs
extern const DataFileForm kConferencesData;    // "DAT4.pas"
extern const DataFileForm kBulletinsReadData;  // "DAT5.pas": one line per bulletin number

// Parses an entry line of a data file of `lines`: the name field is the
// first nameWidth characters, then the count (and the minutes) follow. A
// line that does not hold them stops the run naming the file and line.
ItemRecord parseItemEntry(std::string_view line, const ItemLines& lines,
                          const std::string& fileName, long lineNumber);

// Reads the entries of a data file of `lines` after its two header lines,
// at most `limit` (0: all).
ItemTable readItemEntries(TextReader& reader, const ItemLines& lines, std::size_t limit = 0);

// Opens the data file of `lines` (one of the program's own files); nothing
// when it is missing. One that is there but cannot be opened stops the run.
std::optional<TextReader> openItemDataFile(Stage& stage, const ItemLines& lines);

// The bytes of an item data file in `form` holding `entries` in the given order.
std::string formatItemDataFile(const DataFileForm& form,
                               const std::vector<const ItemRecord*>& entries);

}  // namespace quorvale
