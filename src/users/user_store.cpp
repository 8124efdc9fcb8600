#include "users/user_store.h"

#include <cstdint>
#include <optional>

#include "common/console.h"
#include "common/failure.h"
#include "common/files.h"
#include "common/name_index.h"
#include "common/paths.h"
#include "common/text.h"

namespace quorvale {

namespace {

constexpr std::size_t kHeaderIndent = 22;
constexpr const char* kHeaderLabels = "User Name  U/L  D/L Door Mess Page Bull Ques";

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The longest number token that the field-by-field reading accepts.
constexpr std::size_t kMaxToken = 24;

// Reads a record from one whole line as the field-by-field reading below
// would; false when the line does not hold all ten numbers or one of them
// is not a number, which the field-by-field reading then settles.
bool parseRecordLine(std::string_view line, UserRecord& record) {
  record.nameField.assign(leading(line, kNameFieldWidth));
  std::size_t pos = record.nameField.size();
  for (Count& count : record.counts) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    std::size_t start = pos;
    while (pos < line.size() && !isBlank(line[pos])) ++pos;
    if (pos == start || pos - start > kMaxToken) return false;
    std::optional<Count> value = parseCount(line.substr(start, pos - start));
    if (!value) return false;
    count = *value;
  }
  return true;
}

// Reads the next record into `record`: the name field is the next 31
// characters of the line, then come ten integers (blanks and line ends
// skipped), then the rest of the line is skipped. A record that lies on one
// line in the buffer, as nearly all do, is taken from the line at once. A
// file that ends before the record's tenth number was cut short: the run
// stops naming the file and the record's line.
void readUserRecord(TextReader& reader, UserRecord& record) {
  if (std::optional<std::string_view> line = reader.currentLine()) {
    if (parseRecordLine(*line, record)) {
      reader.skipLine();
      return;
    }
  }
  long lineNumber = reader.lineNumber();
  record.nameField = reader.readField(kNameFieldWidth);
  for (std::size_t k = 0; k < kUserCounts; ++k) {
    std::optional<Count> count = reader.readIntegerIfAny();
    if (!count) {
      failFile(reader.name(), "line " + std::to_string(lineNumber) + ": the record ends after " +
                                  std::to_string(k) + " of its " + std::to_string(kUserCounts) +
                                  " numbers: the file is damaged");
    }
    record.counts[k] = *count;
  }
  reader.skipLine();
}

std::string headerLines(std::size_t trailingBlanks, std::size_t underscores) {
  std::string out = blanks(kHeaderIndent) + kHeaderLabels + blanks(trailingBlanks) + "\r\n";
  out += blanks(kHeaderIndent) + repeated('_', underscores) + "\r\n";
  return out;
}

UserTable readUserDataFile(TextReader& reader) {
  reader.skipLine();
  reader.skipLine();
  return readUserRecords(reader);
}

}  // namespace

UserTable readUserRecords(TextReader& reader) {
  UserTable table;
  while (!reader.atEnd()) readUserRecord(reader, table.emplace_back());
  return table;
}

void mergeUserLines(UserTable& table, TextReader& extract) {
  // Entries by name field. A hand-edited data file may hold one name more
  // than once; every such entry receives every matching line, the earliest
  // entry first.
  constexpr std::uint32_t kNone = kNoName;
  NameIndex names;
  std::vector<std::uint32_t> firstEntry;  // by name number
  std::vector<std::uint32_t> lastEntry;   // by name number
  std::vector<std::uint32_t> nextEntry;   // by entry: the next one of its name
  auto addEntry = [&](std::string_view name, std::size_t entry) {
    bool added = false;
    std::uint32_t number = addName(names, name, &added);
    auto e = static_cast<std::uint32_t>(entry);
    if (added) {
      firstEntry.push_back(e);
      lastEntry.push_back(e);
    } else {
      nextEntry[lastEntry[number]] = e;
      lastEntry[number] = e;
    }
    nextEntry.push_back(kNone);
  };
  for (std::size_t i = 0; i < table.size(); ++i) addEntry(table[i].nameField, i);

  UserRecord line;
  while (!extract.atEnd()) {
    readUserRecord(extract, line);
    std::uint32_t number = findName(names, line.nameField);
    if (number == kNoName) {
      addEntry(line.nameField, table.size());
      table.push_back(line);
      continue;
    }
    for (std::uint32_t i = firstEntry[number]; i != kNone; i = nextEntry[i]) {
      UserRecord& entry = table[i];
      for (std::size_t k = 0; k < kUserCounts; ++k) {
        increase(entry.counts[k], line.counts[k], "DAT1.pas: a user's total");
      }
    }
  }
}

namespace {

void appendUserRecord(std::string& out, const UserRecord& record) {
  out += record.nameField;
  for (Count count : record.counts) {
    // A count of seven or more characters would fill its column and run
    // into the one before, and the file would read back as other numbers:
    // such a count is written after one blank of its own.
    if (count >= 1000000 || count <= -100000) out += ' ';
    appendDecimalField(out, count, kUserCountWidth);
  }
}

}  // namespace

std::string formatUserRecord(const UserRecord& record) {
  std::string out;
  appendUserRecord(out, record);
  return out;
}

std::string newUserDataHeader() {
  return headerLines(1, 44);
}

std::string savedUserDataHeader() {
  return headerLines(2, 38);
}

std::string formatUserData(const UserTable& table) {
  std::string out = savedUserDataHeader();
  out.reserve(out.size() + table.size() * 103);
  for (const UserRecord& record : table) {
    appendUserRecord(out, record);
    out += "\r\n";
  }
  return out;
}

UserTable loadUserData() {
  std::string path = hostPath(kUserDataFile);
  std::optional<TextReader> reader = TextReader::openIfPresent(path, path, TextSource::kOwnFile);
  if (!reader) {
    console::writeLine("User Data file not found...  Creating new data");
    replaceFile(path, newUserDataHeader());
    reader = TextReader::openOrFail(path, path, TextSource::kOwnFile);
  }
  return readUserDataFile(*reader);
}

void checkUserData() {
  std::string path = hostPath(kUserDataFile);
  std::optional<TextReader> reader = TextReader::openIfPresent(path, path, TextSource::kOwnFile);
  if (!reader) return;
  reader->skipLine();
  reader->skipLine();
  UserRecord record;  // each record read in turn; no table is kept
  while (!reader->atEnd()) readUserRecord(*reader, record);
}

UserTable reloadUserData() {
  std::string path = hostPath(kUserDataFile);
  TextReader reader = TextReader::openOrFail(path, path, TextSource::kOwnFile);
  return readUserDataFile(reader);
}

UserTable readUserDataIfAny() {
  std::string path = hostPath(kUserDataFile);
  std::optional<TextReader> reader = TextReader::openIfPresent(path, path);
  return reader ? readUserDataFile(*reader) : UserTable{};
}

void mergeUserExtract(UserTable& table) {
  std::string path = hostPath(kUserExtractFile);
  TextReader extract = TextReader::openOrFail(path, path);
  mergeUserLines(table, extract);
}

void saveUserData(const UserTable& table) {
  replaceFile(hostPath(kUserDataFile), formatUserData(table));
}

}  // namespace quorvale
