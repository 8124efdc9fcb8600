#include "callerlog/log_region.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "callerlog/caller_log.h"
#include "callerlog/log_words.h"
#include "common/text.h"

namespace quorvale {

namespace {

// The first look at the end of the log; each further look takes four times
// as much.
constexpr std::uint64_t kFirstLook = std::uint64_t{1} << 16;

constexpr std::size_t kNoLineEnd = std::string_view::npos;

// The end of the line that begins at `at`, after its line end (CR LF, LF,
// or a CR followed by another byte); kNoLineEnd when its line end is not
// there yet. `textEnd` becomes the end of its text.
std::size_t endOfLine(std::string_view bytes, std::size_t at, std::size_t& textEnd) {
  for (std::size_t i = at; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      textEnd = i;
      return i + 1;
    }
    if (bytes[i] == '\r') {
      // A CR at the very end may yet be followed by its LF.
      if (i + 1 == bytes.size()) return kNoLineEnd;
      textEnd = i;
      return bytes[i + 1] == '\n' ? i + 2 : i + 1;
    }
  }
  return kNoLineEnd;
}

// A line that closes a call: "logged" "off" at words r and r+1 (rule 28).
bool closesCall(std::string_view text) {
  WordList words = splitWords(text.substr(0, kMaxText));
  for (int r = 2; r < kMaxWords; ++r) {
    if (words.word(r) == "logged" && words.word(r + 1) == "off") return true;
  }
  return false;
}

}  // namespace

std::optional<LogRegion> regionInTail(std::string_view tail, std::uint64_t tailOffset,
                                      const RegionStart& start) {
  LogRegion region{start.offset, start.offset, start.preamble, false};
  // A Ctrl-Z ends the reading: everything before it is the night's.
  if (const void* z = tail.empty() ? nullptr : std::memchr(tail.data(), kCtrlZ, tail.size())) {
    region.end = tailOffset + static_cast<std::uint64_t>(static_cast<const char*>(z) - tail.data());
    region.atCtrlZ = true;
    return region;
  }
  std::size_t at = 0;
  std::size_t textEnd = 0;
  bool fromStart = tailOffset <= start.offset;
  if (!fromStart) {
    // The tail may begin inside a line: its lines start after the first line end.
    at = endOfLine(tail, 0, textEnd);
    if (at == kNoLineEnd) return std::nullopt;
  }
  std::size_t complete = at;  // the end of the last complete line
  bool separatorSeen = false;
  std::size_t separatorAt = 0;  // where the last separator line begins
  bool entryLines = false;      // lines after it (or from the start)
  bool closed = false;          // one of them closes a call
  for (std::size_t next; (next = endOfLine(tail, at, textEnd)) != kNoLineEnd; at = next) {
    std::string_view text = tail.substr(at, textEnd - at);
    if (text == kEntrySeparator) {
      separatorSeen = true;
      separatorAt = at;
      entryLines = false;
      closed = false;
    } else {
      entryLines = true;
      closed = closed || closesCall(text);
    }
    complete = next;
  }
  if (!separatorSeen && !fromStart) return std::nullopt;
  std::uint64_t endOfLines = tailOffset + complete;
  if (!separatorSeen && start.preamble) {
    // Only the preamble so far: it has no entry to wait for.
    region.end = endOfLines;
    return region;
  }
  bool waits = entryLines && !closed;
  if (!waits) {
    region.end = endOfLines;
  } else if (separatorSeen) {
    region.end = tailOffset + separatorAt;
  }
  return region;
}

LogRegion findLogRegion(const TextReader& log, const RegionStart& start) {
  std::uint64_t size = log.byteSize();
  if (size <= start.offset) return LogRegion{start.offset, start.offset, start.preamble, false};
  for (std::uint64_t look = kFirstLook;; look *= 4) {
    std::uint64_t tailOffset = size - std::min(look, size - start.offset);
    std::string tail = log.rawBytes(tailOffset, static_cast<std::size_t>(size - tailOffset));
    if (std::optional<LogRegion> region = regionInTail(tail, tailOffset, start)) return *region;
  }
}

}  // namespace quorvale
