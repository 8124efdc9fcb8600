#include "users/user_store.h"

#include <optional>
#include <unordered_map>

#include "common/console.h"
#include "common/files.h"
#include "common/paths.h"
#include "common/text.h"

namespace quorvale {

namespace {

constexpr std::size_t kHeaderIndent = 22;
constexpr const char* kHeaderLabels = "User Name  U/L  D/L Door Mess Page Bull Ques";

UserRecord readUserRecord(TextReader& reader) {
  UserRecord record;
  record.nameField = reader.readField(kNameFieldWidth);
  for (Count& count : record.counts) count = reader.readInteger();
  reader.skipLine();
  return record;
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
  while (!reader.atEnd()) table.push_back(readUserRecord(reader));
  return table;
}

void mergeUserLines(UserTable& table, TextReader& extract) {
  // Entries by name field. A hand-edited data file may hold one name more
  // than once; every such entry receives every matching line.
  std::unordered_map<std::string, std::vector<std::size_t>> entries;
  entries.reserve(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) entries[table[i].nameField].push_back(i);

  while (!extract.atEnd()) {
    UserRecord line = readUserRecord(extract);
    auto found = entries.find(line.nameField);
    if (found == entries.end()) {
      entries[line.nameField].push_back(table.size());
      table.push_back(std::move(line));
      continue;
    }
    for (std::size_t i : found->second) {
      UserRecord& entry = table[i];
      for (std::size_t k = 0; k < kUserCounts; ++k) {
        increase(entry.counts[k], line.counts[k], "DAT1.pas: a user's total");
      }
    }
  }
}

std::string formatUserRecord(const UserRecord& record) {
  std::string out = record.nameField;
  for (Count count : record.counts) {
    // A count of seven or more characters would fill its column and run
    // into the one before, and the file would read back as other numbers:
    // such a count is written after one blank of its own.
    std::string text = decimal(count);
    if (text.size() >= kUserCountWidth) out += ' ';
    appendRightAligned(out, text, kUserCountWidth);
  }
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
    out += formatUserRecord(record);
    out += "\r\n";
  }
  return out;
}

UserTable loadUserData() {
  std::string path = hostPath(kUserDataFile);
  std::optional<TextReader> reader = TextReader::open(path, path);
  if (!reader) {
    console::writeLine("User Data file not found...  Creating new data");
    replaceFile(path, newUserDataHeader());
    reader = TextReader::openOrFail(path, path);
  }
  return readUserDataFile(*reader);
}

UserTable reloadUserData() {
  std::string path = hostPath(kUserDataFile);
  TextReader reader = TextReader::openOrFail(path, path);
  return readUserDataFile(reader);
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
