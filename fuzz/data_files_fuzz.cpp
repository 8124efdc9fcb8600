// Fuzzes the readers of the program's own files and of the files the
// operator edits: the same bytes are read as "DAT1.pas" records, as each
// item data file, as the store "Quorvale.Dat", as "QUORVALE.CFG" and as
// TriBBS's bulletin menu. A Failure (a number that does not parse or does
// not fit) is an expected outcome; what a reader accepts must keep its
// limits, and what the program saves from it must read back the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "board/configuration.h"
#include "board/general_stats.h"
#include "board/tribbs_files.h"
#include "common/failure.h"
#include "common/text.h"
#include "fs/text_reader.h"
#include "items/item_phase.h"
#include "items/item_phases.h"
#include "scratch_directory.h"  // FUZZ_CHECK
#include "users/user_store.h"

namespace {

using namespace quorvale;

bool noLineEnd(std::string_view text) {
  return text.find_first_of("\r\n") == std::string_view::npos;
}

bool sameRecords(const UserTable& a, const UserTable& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].nameField != b[i].nameField || a[i].counts != b[i].counts) return false;
  }
  return true;
}

void userData(const std::string& bytes) {
  UserTable table;
  try {
    TextReader reader = TextReader::fromBytes(bytes, "DAT1.pas");
    table = readUserRecords(reader);
  } catch (const Failure&) {
    return;
  }
  bool fullFields = true;
  std::unordered_set<std::string> names;
  for (const UserRecord& record : table) {
    FUZZ_CHECK(record.nameField.size() <= kNameFieldWidth && noLineEnd(record.nameField));
    fullFields = fullFields && record.nameField.size() == kNameFieldWidth;
    names.insert(record.nameField);
  }

  // Saved and loaded again, records with whole name fields keep every count.
  WorkPool onCaller(1);
  if (fullFields) {
    TextReader saved = TextReader::fromBytes(formatUserData(table, onCaller), "DAT1.pas");
    saved.skipLine();
    saved.skipLine();
    FUZZ_CHECK(sameRecords(readUserRecords(saved), table));
  }

  // The same lines merged into the table double every count of a name that
  // stands once, unless a sum leaves the range of a count.
  if (names.size() == table.size()) {
    UserTable merged = table;
    try {
      TextReader extract = TextReader::fromBytes(bytes, "Tem1.pas");
      mergeUserLines(merged, extract, onCaller);
    } catch (const Failure&) {
      return;
    }
    FUZZ_CHECK(merged.size() == table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      for (std::size_t k = 0; k < kUserCounts; ++k) {
        FUZZ_CHECK(merged[i].counts[k] == 2 * static_cast<long long>(table[i].counts[k]));
      }
    }
  }
}

// An item data file by its lines and the form it is saved in.
struct ItemFile {
  const ItemLines& lines;
  const DataFileForm& form;
};

const ItemFile kItemFiles[] = {
    {kDownloadLines, kDownloadsData},
    {kDoorLines, kDoorsRestingData},
    {kConferenceLines, kConferencesData},
};

void itemData(const std::string& bytes) {
  for (const ItemFile& file : kItemFiles) {
    ItemTable table;
    try {
      TextReader reader = TextReader::fromBytes(bytes, dataFileOf(file.lines));
      table = readItemEntries(reader, file.lines);
    } catch (const Failure&) {
      continue;
    }
    std::vector<const ItemRecord*> entries;
    for (const ItemRecord& entry : table) {
      FUZZ_CHECK(entry.nameField.size() == file.lines.nameWidth && noLineEnd(entry.nameField));
      FUZZ_CHECK(file.lines.withMinutes || entry.minutes == 0);
      entries.push_back(&entry);
    }
    TextReader saved =
        TextReader::fromBytes(formatItemDataFile(file.form, entries), dataFileOf(file.lines));
    ItemTable again = readItemEntries(saved, file.lines);
    FUZZ_CHECK(again.size() == table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      FUZZ_CHECK(again[i].nameField == table[i].nameField && again[i].count == table[i].count &&
                 again[i].minutes == table[i].minutes);
    }
  }
}

void store(const std::string& bytes) {
  GeneralStats stats;
  try {
    TextReader reader = TextReader::fromBytes(bytes, "Quorvale.Dat");
    stats = parseStats(reader);
  } catch (const Failure&) {
    return;
  }
  FUZZ_CHECK(stats.firstDate.size() <= kFirstDateLength && noLineEnd(stats.firstDate));
  FUZZ_CHECK(stats.lastDate.size() <= kLastDateLength && noLineEnd(stats.lastDate));
  TextReader saved = TextReader::fromBytes(formatStats(stats), "Quorvale.Dat");
  GeneralStats again = parseStats(saved);
  FUZZ_CHECK(again.counters == stats.counters && again.firstDate == stats.firstDate &&
             again.lastDate == stats.lastDate && again.speedCounts == stats.speedCounts &&
             again.hourCounts == stats.hourCounts);
}

void configuration(const std::string& bytes) {
  Configuration config = parseConfiguration(TextReader::fromBytes(bytes, kConfigurationFile));
  FUZZ_CHECK(config.headLines.size() == 10);
  for (int n = 1; n <= 10; ++n) {
    FUZZ_CHECK(headLine(config, n).size() <= kMaxText && noLineEnd(headLine(config, n)));
  }
  for (const DoorPair& pair : config.doorPairs) {
    FUZZ_CHECK(pair.doorName.size() <= kMaxText && pair.doorTitle.size() <= kMaxText);
    FUZZ_CHECK(pair.doorName.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos);
  }
}

void bulletinMenu(const std::string& bytes) {
  TextReader menu = TextReader::fromBytes(bytes, "BULLETIN.MNU");
  std::vector<std::string> names = readBulletinMenu(menu);
  FUZZ_CHECK(names.size() <= 99);
  for (const std::string& name : names) {
    FUZZ_CHECK(name.size() <= 41 && name.find(',') == std::string::npos && noLineEnd(name));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  userData(bytes);
  itemData(bytes);
  store(bytes);
  configuration(bytes);
  bulletinMenu(bytes);
  return 0;
}
