#include "board/user_line.h"

#include <charconv>
#include <cstring>
#include <optional>

#include "common/failure.h"
#include "common/text.h"

namespace quorvale {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The longest number token that the field-by-field reading accepts.
constexpr std::size_t kMaxToken = 24;

bool tooWideForColumn(Count count) {
  return count >= 1000000 || count <= -100000;
}

}  // namespace

char* putUserName(char* p, std::string_view name) {
  if (name.size() < kNameFieldWidth) {
    std::memset(p, ' ', kNameFieldWidth - name.size());
    p += kNameFieldWidth - name.size();
  }
  if (!name.empty()) std::memcpy(p, name.data(), name.size());
  return p + name.size();
}

char* putUserCount(char* p, Count count) {
  if (count >= 0 && count < 10) {
    // One digit, as most counts of a call are.
    std::memset(p, ' ', kUserCountWidth - 1);
    p[kUserCountWidth - 1] = static_cast<char>('0' + count);
    return p + kUserCountWidth;
  }
  if (tooWideForColumn(count)) *p++ = ' ';
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, count).ptr;
  auto length = static_cast<std::size_t>(end - digits);
  if (length < kUserCountWidth) {
    std::memset(p, ' ', kUserCountWidth - length);
    p += kUserCountWidth - length;
  }
  std::memcpy(p, digits, length);
  return p + length;
}

void appendUserLine(std::string& out, std::string_view nameField,
                    std::span<const Count, kUserLineCounts> counts) {
  std::size_t at = out.size();
  out.resize(at + nameField.size() + kUserLineCounts * kUserCountMost);
  char* p = out.data() + at;
  if (!nameField.empty()) std::memcpy(p, nameField.data(), nameField.size());
  p += nameField.size();
  for (Count count : counts) p = putUserCount(p, count);
  out.resize(static_cast<std::size_t>(p - out.data()));
}

bool parseUserLine(std::string_view line, std::string& nameField,
                   std::span<Count, kUserLineCounts> counts) {
  nameField.assign(leading(line, kNameFieldWidth));
  std::size_t pos = nameField.size();
  for (Count& count : counts) {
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

void readUserLine(TextReader& reader, std::string& nameField,
                  std::span<Count, kUserLineCounts> counts) {
  if (std::optional<std::string_view> line = reader.currentLine()) {
    if (parseUserLine(*line, nameField, counts)) {
      reader.skipLine();
      return;
    }
  }
  long lineNumber = reader.lineNumber();
  nameField = reader.readField(kNameFieldWidth);
  for (std::size_t k = 0; k < kUserLineCounts; ++k) {
    std::optional<Count> count = reader.readIntegerIfAny();
    if (!count) {
      failFile(reader.name(), "line " + std::to_string(lineNumber) + ": the record ends after " +
                                  std::to_string(k) + " of its " + std::to_string(kUserLineCounts) +
                                  " numbers: the file is damaged");
    }
    counts[k] = *count;
  }
  reader.skipLine();
}

}  // namespace quorvale
