// Text read in pieces: cut at line starts, each piece read on its own side
// by side on the run's pool, and the pieces joined in their order; a piece
// whose reading on its own cannot be joined (its start depends on what came
// before it, or it failed) is read again from the true state, as one reading
// of the whole text reads it. The caller log's analysis, the reading and
// merging of the user store and the hand-over's copy all read this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "common/parallel.h"
#include "fs/text_reader.h"

namespace quorvale {

// The bytes [begin, end) of a text, `begin` at a line start.
struct TextPiece {
  std::uint64_t begin = 0;
  std::uint64_t end = UINT64_MAX;  // the last piece: to the text's end
};

// Cuts the text of `reader` from `begin` into pieces of about `pieceBytes`
// bytes (at least 1). Each piece but the last ends at the end of the line
// that holds its last byte or, with `endsPiece`, at the end of the first
// line from there that endsPiece() accepts; a piece that would end where
// the text ends (or with no such line) is the last, and runs to the end.
// `reader` is moved about; the text is read by its rules.
std::vector<TextPiece> splitAtLineStarts(TextReader& reader, std::uint64_t begin,
                                         std::uint64_t pieceBytes,
                                         bool (*endsPiece)(std::string_view line) = nullptr);

// The steps of a reading in pieces.
struct PieceSteps {
  // Reads piece i on its own, on any thread; it must not throw (it keeps
  // its failure for follows() to see).
  std::function<void(std::size_t)> alone;
  // Whether piece i, read on its own, is what reading it after the pieces
  // before it gives.
  std::function<bool(std::size_t)> follows;
  // Joins piece i to the pieces before it; true when the text ended in it.
  std::function<bool(std::size_t)> join;
  // Reads piece i again from the true state the pieces before it left;
  // true when the text ended (the reading may go on past the piece).
  std::function<bool(std::size_t)> redo;
};

// Takes `count` pieces through `steps`: alone() on up to `jobs` threads of
// `pool`, at most `window` pieces ahead of the one taken, and in their
// order on the calling thread join() or redo(); with one job piece after
// piece on the calling thread. Once the text has ended no further piece is
// read or taken. Returns the piece in which the text ended (the last when
// none said so). A failure of join() or redo() goes on once the pieces
// started have ended.
std::size_t runPieces(WorkPool& pool, unsigned jobs, std::size_t window, std::size_t count,
                      const PieceSteps& steps);

}  // namespace quorvale
