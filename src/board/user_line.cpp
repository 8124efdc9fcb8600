#include "board/user_line.h"

#include <cstring>
#include <optional>

#include "common/failure.h"
#include "common/text.h"
#include "common/text_fields.h"

namespace quorvale {

namespace {

bool tooWideForColumn(Count count) {
  return count >= 1000000 || count <= -100000;
}

}  // namespace

char* putUserName(char* p, std::string_view name) {
  return putRightAligned(p, name, kNameFieldWidth);
}

char* putUserCount(char* p, Count count) {
  if (tooWideForColumn(count)) *p++ = ' ';
  return putRightAlignedCount(p, count, kUserCountWidth);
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

namespace {

// A line exactly as putUserCount lays it out, every count within its own
// column after at least one blank, read column by column: the same words,
// and so the same numbers, as reading it word by word. False for any other
// line.
bool parseColumns(std::string_view line, std::span<Count, kUserLineCounts> counts) {
  if (line.size() != kNameFieldWidth + kUserLineCounts * kUserCountWidth) return false;
  const char* p = line.data() + kNameFieldWidth;
  for (Count& count : counts) {
    const char* end = p + kUserCountWidth;
    if (*p != ' ') return false;
    while (p < end && *p == ' ') ++p;
    bool negative = p < end && *p == '-';
    if (negative) ++p;
    if (p == end) return false;
    Count value = 0;
    for (; p < end; ++p) {
      if (*p < '0' || *p > '9') return false;
      value = value * 10 + (*p - '0');
    }
    count = negative ? -value : value;
  }
  return true;
}

}  // namespace

bool parseUserLine(std::string_view line, std::string& nameField,
                   std::span<Count, kUserLineCounts> counts) {
  nameField.assign(leading(line, kNameFieldWidth));
  if (parseColumns(line, counts)) return true;
  std::size_t pos = nameField.size();
  for (Count& count : counts) {
    // A word longer than the reader's fallback takes is left to it, to fail.
    IntegerWord number = integerAfterBlanks(line, pos);
    if (!number.value || number.word.size() > kMostIntegerWord) return false;
    count = *number.value;
  }
  return true;
}

void readUserLine(TextReader& reader, std::string& nameField,
                  std::span<Count, kUserLineCounts> counts) {
  // Nearly every line is read whole; any other is read again by fields from
  // its start. A line of kMaxText characters or more may have been cut.
  std::uint64_t start = reader.offset();
  long lineNumber = reader.lineNumber();
  std::string_view line = reader.readLineView();
  if (line.size() < kMaxText && parseUserLine(line, nameField, counts)) return;
  reader.seek(start, lineNumber);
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
