/*
 * Formats the ranking work files and reads their first entries back. The reader depends on the
 * writer's layout: two lines to skip, then a name field of fixed width with the count after it.
 */
#include "board/ranking_file.h"

#include "board/user_line.h"
#include "common/text.h"

namespace quorvale {

namespace {

constexpr std::size_t kHeaderIndent = 22;
constexpr std::size_t kCountWidth = 15;

}  // namespace

std::string rankingHeader(std::string_view label, std::size_t labelSpaces,
                          std::size_t ruleHyphens) {
  std::string out = blanks(kHeaderIndent) + "User Name" + blanks(labelSpaces);
  out += label;
  out += "\r\n";
  out += blanks(kHeaderIndent) + repeated('-', ruleHyphens) + "\r\n";
  return out;
}

void appendRankingLine(std::string& out, std::string_view nameField, Count count) {
  out += nameField;
  out += ' ';
  appendDecimalField(out, count, kCountWidth);
  out += "\r\n";
}

std::vector<TopEntry> readRankingEntries(TextReader& reader, std::size_t count) {
  reader.skipLine();
  reader.skipLine();
  // Sized before reading, so a short file still yields `count` entries and callers may index up to
  // that number.
  std::vector<TopEntry> entries(count);
  for (TopEntry& entry : entries) {
    entry.nameField = reader.readField(kNameFieldWidth);
    entry.count = reader.readIntegerIfAny().value_or(0);
    reader.skipLine();
  }
  return entries;
}

}  // namespace quorvale
