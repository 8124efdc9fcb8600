#include "callerlog/log_words.h"

#include <cstring>

#include "common/text.h"

namespace quorvale {

WordList splitWords(std::string_view line) {
  WordList list;
  std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    // Nothing but spaces (or nothing at all): word 1 stays empty.
    return list;
  }
  const char* p = line.data() + start;
  const char* end = line.data() + line.size();
  while (list.count < kMaxWords) {
    const void* space = std::memchr(p, ' ', static_cast<std::size_t>(end - p));
    const char* stop = space != nullptr ? static_cast<const char*>(space) : end;
    std::size_t length = static_cast<std::size_t>(stop - p);
    list.words[static_cast<std::size_t>(list.count)] =
        std::string_view(p, length < kMaxText ? length : kMaxText);
    ++list.count;
    if (stop == end) break;
    p = stop + 1;
  }
  return list;
}

LogTime parseLogTime(std::string_view word) {
  LogTime time;
  time.hour = countOrZero(word.substr(0, word.size() < 2 ? word.size() : 2));
  time.minute = word.size() > 3 ? countOrZero(word.substr(3, 2)) : 0;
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
