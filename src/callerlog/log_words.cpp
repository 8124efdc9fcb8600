#include "callerlog/log_words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/text.h"

namespace quorvale {

WordList splitWords(std::string_view line) {
  WordList list;
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i == line.size()) return list;  // nothing but spaces: word 1 stays empty

  // Sixteen bytes at a time where the machine can, then the rest one by
  // one: every space found ends the current word.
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
  for (; at < line.size(); ++at) {
    if (text[at] != ' ') continue;
    endWord(at);
    if (list.count == kMaxWords) return list;
  }
  endWord(line.size());
  return list;
}

// The words lie in their line in order; when those words are separated
// there by single spaces, as they mostly are, the joined text is that
// stretch of the line and is copied at once.
void joinWords(std::string& out, const WordList& words, int first, int last) {
  if (first >= 1 && last <= words.count && first <= last) {
    const char* begin = words.spans[first - 1].data;
    const char* end = begin + words.spans[first - 1].size;
    bool adjacent = true;
    for (int p = first + 1; p <= last && adjacent; ++p) {
      const WordList::Span& span = words.spans[p - 1];
      adjacent = span.data == end + 1 && *end == ' ';
      end = span.data + span.size;
    }
    if (adjacent) {
      out.assign(begin, static_cast<std::size_t>(end - begin));
      return;
    }
  }
  out.assign(words.word(first));
  for (int p = first + 1; p <= last; ++p) {
    out += ' ';
    out += words.word(p);
  }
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
