// Copying DOS text from one file to the end of another by the reading rules
// of TextReader: each line cut at kMaxText characters and ended with CR LF,
// up to a Ctrl-Z or the end of the file.
//
// Most text needs no change: where a stretch of the file holds only lines
// of at most kMaxText characters, each ended by CR LF, with no Ctrl-Z, its
// bytes are copied as they stand, which is what reading and writing its
// lines one by one gives. The stretches are checked side by side, and those
// that need no change, up to the first that does, are written side by side
// where they stand (OutputFile::writeAt); from there the copy goes on in
// order, every stretch that needs a change read and written line by line,
// the others copied by copy_file_range.
#pragma once

#include <cstdint>
#include <string>

#include "common/parallel.h"
#include "fs/files.h"
#include "fs/text_reader.h"

namespace quorvale {

// The stretches the copy checks by default: 256 KiB.
constexpr std::uint64_t kStretchBytes = std::uint64_t{1} << 18;

// Appends the text of the host file `sourcePath` as `stage` shows it (named
// `name` in failure messages) to `out`, checking stretches of
// `stretchBytes` on up to `jobs` threads of `pool`; the text ends at byte
// `length` of the file, as at its end, when the file is longer. With a
// `begin` other than 0 (a line start) the text starts there. Where every
// stretch needs no change, the bytes written are those of the text as they
// stand, in the room set aside for them from where `out` stands, and
// nothing after that room is cut (what another writer appended there
// stays); otherwise the file is cut back behind the last stretch written as
// it stands and the rest follows in order. A missing file stops the run.
void appendDosText(const Stage& stage, const std::string& sourcePath, const std::string& name,
                   OutputFile& out, WorkPool& pool, unsigned jobs,
                   std::uint64_t stretchBytes = kStretchBytes, std::uint64_t length = UINT64_MAX,
                   std::uint64_t begin = 0);

// Whether appendDosText() of the same text writes its bytes as they stand
// (no stretch needs a change); false when the file cannot be read.
bool dosTextStands(const std::string& sourcePath, std::uint64_t length, std::uint64_t begin);

// The same text, read and written line by line from where `source` stands.
void appendDosTextByLines(TextReader& source, OutputFile& out);

// Whether the bytes of [begin, end) of `bytes` need no change, as the copy
// decides it (for tests); `lastLineEnd` receives the offset after the last
// LF in the stretch.
bool stretchNeedsNoChange(std::string_view bytes, std::uint64_t begin, std::uint64_t end,
                          std::uint64_t& lastLineEnd);

}  // namespace quorvale
