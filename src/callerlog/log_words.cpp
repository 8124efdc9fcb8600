#include "callerlog/log_words.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/text.h"

namespace quorvale {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// The high bit of every byte of the 8 bytes at p that is a space; byte i
// of the text is byte i of the word (little-endian load).
std::uint64_t spaceBits(const char* p) {
  std::uint64_t chunk;
  std::memcpy(&chunk, p, 8);
  std::uint64_t x = chunk ^ (kOnes * ' ');
  return ~(((x & kLow7) + kLow7) | x) & kHigh;
}

}  // namespace

WordList splitWords(std::string_view line) {
  WordList list;
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i == line.size()) return list;  // nothing but spaces: word 1 stays empty

  // Sixteen bytes at a time where the machine can, then eight, then the
  // rest one by one: every space found ends the current word.
  const char* text = line.data();
  std::size_t wordStart = i;
  auto endWord = [&](std::size_t stop) {
    std::size_t length = stop - wordStart;
    list.add(std::string_view(text + wordStart, length < kMaxText ? length : kMaxText));
    wordStart = stop + 1;
  };
  std::size_t at = i;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  for (; at + 16 <= line.size(); at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, space)));
    for (; bits != 0; bits &= bits - 1) {
      endWord(at + static_cast<std::size_t>(__builtin_ctz(bits)));
      if (list.count == kMaxWords) return list;
    }
  }
  if (at < line.size() && line.size() >= 16) {
    // The rest is shorter than sixteen bytes: the last sixteen of the line
    // are looked at, less those already seen.
    std::size_t base = line.size() - 16;
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, space)));
    for (bits &= 0xffffu << (at - base); bits != 0; bits &= bits - 1) {
      endWord(base + static_cast<std::size_t>(__builtin_ctz(bits)));
      if (list.count == kMaxWords) return list;
    }
    at = line.size();
  }
#endif
  for (; at + 8 <= line.size(); at += 8) {
    for (std::uint64_t bits = spaceBits(text + at); bits != 0; bits &= bits - 1) {
      endWord(at + static_cast<std::size_t>(__builtin_ctzll(bits)) / 8);
      if (list.count == kMaxWords) return list;
    }
  }
  for (; at < line.size(); ++at) {
    if (text[at] != ' ') continue;
    endWord(at);
    if (list.count == kMaxWords) return list;
  }
  endWord(line.size());
  return list;
}

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A field of at most two characters read as a decimal integer (0 when it
// is not a number); two digits, the usual case, are read directly.
Count timeField(std::string_view field) {
  if (field.size() == 2 && isDigit(field[0]) && isDigit(field[1])) {
    return (field[0] - '0') * 10 + (field[1] - '0');
  }
  return countOrZero(field);
}

}  // namespace

LogTime parseLogTime(std::string_view word) {
  LogTime time;
  time.hour = timeField(word.substr(0, word.size() < 2 ? word.size() : 2));
  time.minute = word.size() > 3 ? timeField(word.substr(3, 2)) : 0;
  return time;
}

Count minutesBetween(LogTime start, LogTime end) {
  Count minutes = (end.hour - start.hour) * 60 + (end.minute - start.minute);
  if (end.hour < start.hour || (end.hour == start.hour && end.minute < start.minute)) {
    minutes += 1440;
  }
  return minutes;
}

}  // namespace quorvale
