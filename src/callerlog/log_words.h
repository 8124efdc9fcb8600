// The words of one caller-log line, and the numbers and times inside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/count.h"

namespace quorvale {

// A log line holds at most 30 words; words past the 30th are dropped.
constexpr int kMaxWords = 30;

// The words of one line, numbered 1 to 30. Each word is a view into the
// line it was split from (or a shorter view of such a word), so the line
// must outlive the list. Words that the line does not have are empty.
struct WordList {
  // Only the first `count` spans are set; the rest are never read.
  struct Span {
    const char* data;
    std::size_t size;
  };
  Span spans[kMaxWords];
  int count = 0;               // words the line has (at most 30), empty ones included
  bool word3Replaced = false;  // replace(3, ...) has given word 3 another text

  std::string_view word(int n) const {
    if (n < 1 || n > count || n > kMaxWords) return {};
    const Span& span = spans[n - 1];
    return std::string_view(span.data, span.size);
  }
  void replace(int n, std::string_view text) {
    if (n < 1 || n > count || n > kMaxWords) return;
    spans[n - 1] = Span{text.data(), text.size()};
    if (n == 3) word3Replaced = true;
  }
  void add(std::string_view text) { spans[count++] = Span{text.data(), text.size()}; }
};

// Splits a line: spaces before the first word are skipped, every later
// space starts a new word (two spaces leave an empty word that keeps its
// position; a space at the end opens an empty last word). A tab is an
// ordinary character.
WordList splitWords(std::string_view line);

// Makes `out` words `first` to `last` of the list joined by single spaces
// (a word the list does not have joins as an empty word).
void joinWords(std::string& out, const WordList& words, int first, int last);

// A time word: hour and minute, read from characters 1-2 and 4-5.
struct LogTime {
  Count hour = 0;
  Count minute = 0;
};

// Characters 1-2 and 4-5 of the word, each read as a decimal integer; text
// that is not a number gives 0.
LogTime parseLogTime(std::string_view word);

// The minutes from start to end, with 1440 added when the end is earlier in
// the day than the start (equal times give 0).
Count minutesBetween(LogTime start, LogTime end);

// Whole-word equality, as word == keyword. Words and keywords are mostly
// short: up to 16 characters they are compared by two loads of each that
// overlap in the middle, without a loop or a library call.
inline bool sameWord(std::string_view word, std::string_view keyword) {
  std::size_t n = word.size();
  if (n != keyword.size()) return false;
  const char* a = word.data();
  const char* b = keyword.data();
  if (n >= 8 && n <= 16) {
    std::uint64_t a1, a2, b1, b2;
    std::memcpy(&a1, a, 8);
    std::memcpy(&b1, b, 8);
    std::memcpy(&a2, a + n - 8, 8);
    std::memcpy(&b2, b + n - 8, 8);
    return ((a1 ^ b1) | (a2 ^ b2)) == 0;
  }
  if (n >= 4 && n < 8) {
    std::uint32_t a1, a2, b1, b2;
    std::memcpy(&a1, a, 4);
    std::memcpy(&b1, b, 4);
    std::memcpy(&a2, a + n - 4, 4);
    std::memcpy(&b2, b + n - 4, 4);
    return ((a1 ^ b1) | (a2 ^ b2)) == 0;
  }
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  return std::memcmp(a, b, n) == 0;
}

// The word without its last character (empty stays empty).
inline std::string_view withoutLastCharacter(std::string_view word) {
  return word.empty() ? word : word.substr(0, word.size() - 1);
}

}  // namespace quorvale
