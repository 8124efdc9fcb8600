// The counted region of the analysed caller log: which of its bytes a run
// counts, hands over and (with --rotate) removes, fixed once at the run's
// start.
//
// TriBBS writes a call's lines while the call goes on, and DOS programs
// flush text files in pieces, so a log read during the night may end inside
// a line or inside a call. The region ends at the end of a complete line,
// and the last entry of the log belongs to it only once its call has ended:
// it holds a logoff line (rule 28 of the event table, "logged" "off") or a
// later entry has begun after it. Until then the entry waits in the log for
// a later run, which counts it whole. A Ctrl-Z ends the reading and with it
// the region. Bytes written after the region was fixed are a later run's.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "fs/text_reader.h"

namespace quorvale {

// Where the region of a log begins and how its head is read.
struct RegionStart {
  std::uint64_t offset = 0;  // the first byte counted: 0, or where a counted prefix ends
  // The lines before the first separator are the log's preamble and are not
  // counted: true only at the head of a log no run has counted.
  bool preamble = true;
};

// The region a run counts: bytes [begin, end) of the log.
struct LogRegion {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  bool preamble = true;  // as RegionStart
  bool atCtrlZ = false;  // `end` is the offset of a Ctrl-Z
};

// The end of the region within the bytes `tail`, the log's bytes from
// `tailOffset` up to the end it had when the run started, given where the
// region begins (at or before `tailOffset`). Nothing when `tail` begins
// after `start` and holds no separator line that starts after its first
// line end: the caller then looks at more of the log before it.
std::optional<LogRegion> regionInTail(std::string_view tail, std::uint64_t tailOffset,
                                      const RegionStart& start);

// The region of the log that `log` reads, as it stands now: its end is found
// from the log's last bytes, read backwards in blocks until the last
// separator line before them is found.
LogRegion findLogRegion(const TextReader& log, const RegionStart& start);

}  // namespace quorvale
