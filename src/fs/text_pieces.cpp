#include "fs/text_pieces.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace quorvale {

std::vector<TextPiece> splitAtLineStarts(TextReader& reader, std::uint64_t begin,
                                         std::uint64_t pieceBytes,
                                         bool (*endsPiece)(std::string_view line)) {
  pieceBytes = std::max<std::uint64_t>(pieceBytes, 1);
  std::vector<TextPiece> pieces;
  TextPiece current{begin};
  while (pieceBytes <= std::numeric_limits<std::uint64_t>::max() - current.begin) {
    // The line that holds the piece's last byte is read to its end: the
    // reader then stands at the start of a line, as when it reads the text
    // from its first byte.
    reader.seek(current.begin + pieceBytes - 1);
    if (reader.atEnd()) break;
    reader.readLineView();
    bool ends = endsPiece == nullptr;
    while (!ends && !reader.atEnd()) ends = endsPiece(reader.readLineView());
    if (!ends || reader.atEnd()) break;
    current.end = reader.offset();
    pieces.push_back(current);
    current = TextPiece{current.end};
  }
  pieces.push_back(current);
  return pieces;
}

std::size_t runPieces(WorkPool& pool, unsigned jobs, std::size_t window, std::size_t count,
                      const PieceSteps& steps) {
  std::size_t endPiece = count == 0 ? 0 : count - 1;
  std::atomic<bool> ended{false};  // a piece taken before reached the end of the text
  runInOrder(
      pool, count, jobs, window,
      [&](std::size_t i) {
        if (!ended.load()) steps.alone(i);
      },
      [&](std::size_t i) {
        if (ended.load()) return;
        if (steps.follows(i) ? steps.join(i) : steps.redo(i)) {
          endPiece = i;
          ended.store(true);
        }
      });
  return endPiece;
}

}  // namespace quorvale
