#include "fs/text_pieces.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quorvale {
namespace {

std::vector<std::uint64_t> beginsOf(const std::vector<TextPiece>& pieces) {
  std::vector<std::uint64_t> begins;
  for (const TextPiece& piece : pieces) begins.push_back(piece.begin);
  return begins;
}

bool isSeparator(std::string_view line) {
  return line == "--";
}

// Every piece starts at a line start and ends where the next begins; the
// last runs to the end. A piece ends after the line holding its last byte
// (or after the next separator line from there), never at the text's end.
TEST(TextPieces, SplitAtLineStarts) {
  const std::string text = "ab\r\ncd\r\n--\r\nef\r\n--\r\ngh\r\n";  // lines at 0 4 8 12 16 20
  struct Case {
    std::uint64_t begin;
    std::uint64_t bytes;
    bool separators;
    std::vector<std::uint64_t> begins;
  };
  const Case cases[] = {
      {0, 1, false, {0, 4, 8, 12, 16, 20}},
      {0, 2, false, {0, 4, 8, 12, 16, 20}},
      {0, 5, false, {0, 8, 16}},
      {0, 100, false, {0}},
      {0, 0, false, {0, 4, 8, 12, 16, 20}},  // taken as 1
      {4, 1, false, {4, 8, 12, 16, 20}},
      {0, 1, true, {0, 12, 20}},
      {0, 9, true, {0, 20}},
      {0, 17, true, {0}},  // no separator after the line that holds byte 16
      {24, 1, false, {24}},
  };
  for (const Case& c : cases) {
    TextReader reader = TextReader::fromBytes(text, "text");
    std::vector<TextPiece> pieces =
        splitAtLineStarts(reader, c.begin, c.bytes, c.separators ? isSeparator : nullptr);
    SCOPED_TRACE(std::to_string(c.begin) + " " + std::to_string(c.bytes));
    EXPECT_EQ(beginsOf(pieces), c.begins);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].end, pieces[i + 1].begin);
    }
    EXPECT_EQ(pieces.back().end, UINT64_MAX);
  }
}

// The pieces are taken in order, each joined or redone as follows() says,
// on one job and on several; once a piece says the text ended, no piece
// after it is taken.
TEST(TextPieces, RunJoinsOrRedoesInOrderAndStopsAtTheEnd) {
  for (unsigned jobs : {1u, 3u}) {
    WorkPool pool(jobs);
    for (std::size_t endAt : {std::size_t{3}, std::size_t{5}, std::size_t{99}}) {
      SCOPED_TRACE(std::to_string(jobs) + " jobs, end at " + std::to_string(endAt));
      const std::size_t count = 8;
      std::vector<int> alone(count, 0);
      std::string taken;
      PieceSteps steps;
      steps.alone = [&](std::size_t i) { alone[i] = static_cast<int>(i) + 1; };
      steps.follows = [&](std::size_t i) {
        return alone[i] == static_cast<int>(i) + 1 && i % 3 != 1;
      };
      steps.join = [&](std::size_t i) {
        taken.append("j").append(std::to_string(i));
        return i == endAt;
      };
      steps.redo = [&](std::size_t i) {
        taken.append("r").append(std::to_string(i));
        return i == endAt;
      };
      std::size_t ended = runPieces(pool, jobs, jobs + 1, count, steps);
      std::string expected;
      for (std::size_t i = 0; i < count && i <= endAt; ++i) {
        expected.append(i % 3 != 1 ? "j" : "r").append(std::to_string(i));
      }
      EXPECT_EQ(taken, expected);
      EXPECT_EQ(ended, std::min(endAt, count - 1));
    }
  }
}

// A failure of a join goes on to the caller once the pieces started have
// ended.
TEST(TextPieces, AFailingJoinStopsTheRun) {
  WorkPool pool(3);
  PieceSteps steps;
  std::string taken;
  steps.alone = [](std::size_t) {};
  steps.follows = [](std::size_t) { return true; };
  steps.join = [&](std::size_t i) {
    if (i == 2) throw std::runtime_error("join");
    taken += std::to_string(i);
    return false;
  };
  steps.redo = [](std::size_t) { return false; };
  EXPECT_THROW(runPieces(pool, 3, 4, 10, steps), std::runtime_error);
  EXPECT_EQ(taken, "01");
}

}  // namespace
}  // namespace quorvale
