// The fields of fixed-width text lines: the writers that put a text or a
// number right-aligned in its columns straight into a line buffer, and the
// tokeniser that reads "an integer after blanks" from a line.
//
// Every file format that writes or reads such lines uses these, so that the
// alignment, the blanks a number may stand after and the length of a number
// word are settled in one place. The writers work in place on a buffer the
// caller has made large enough: most lines are written millions of times a
// run, and the one-digit count that most of them hold is written without a
// conversion.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/count.h"

namespace quorvale {

// A blank between the fields of a line: a space or a tab.
constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The most characters a Count takes in decimal: a sign and ten digits.
constexpr std::size_t kMostCountCharacters = 11;

// The longest number word the readers take: a longer word is not a number,
// whatever its digits (a reader's token buffer holds this much).
constexpr std::size_t kMostIntegerWord = 24;

// Writes `text` at p, after as many blanks as make it `width` characters (a
// longer text whole, never cut); returns the end. p must have room for
// max(width, text.size()) characters.
inline char* putRightAligned(char* p, std::string_view text, std::size_t width) {
  if (text.size() < width) {
    std::memset(p, ' ', width - text.size());
    p += width - text.size();
  }
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// Writes `value` in decimal right-aligned in `width` columns at p (0: no
// padding; a wider number whole); returns the end. p must have room for
// max(width, kMostCountCharacters) characters.
inline char* putRightAlignedCount(char* p, Count value, std::size_t width) {
  if (value >= 0 && value < 10 && width >= 1) {
    // One digit, as most counts of a call are.
    std::memset(p, ' ', width - 1);
    p[width - 1] = static_cast<char>('0' + value);
    return p + width;
  }
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return putRightAligned(p, std::string_view(digits, static_cast<std::size_t>(end - digits)),
                         width);
}

// A number word of a line and the integer it reads as.
struct IntegerWord {
  std::string_view word;       // empty: only blanks were left on the line
  std::optional<Count> value;  // nothing: the word is not an integer (parseCount)
};

// The integer of a number word: a single digit at once, any other word by
// parseCount.
inline std::optional<Count> integerOfWord(std::string_view word) {
  if (word.size() == 1 && word[0] >= '0' && word[0] <= '9') return word[0] - '0';
  return parseCount(word);
}

// Reads "an integer after blanks" from `line` at `pos`: the blanks and tabs
// there are skipped, the word runs to the next blank, tab or the end of the
// line, and `pos` is left after it.
inline IntegerWord integerAfterBlanks(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && isBlank(line[pos])) ++pos;
  std::size_t start = pos;
  while (pos < line.size() && !isBlank(line[pos])) ++pos;
  std::string_view word = line.substr(start, pos - start);
  if (word.empty()) return {};
  return {word, integerOfWord(word)};
}

}  // namespace quorvale
