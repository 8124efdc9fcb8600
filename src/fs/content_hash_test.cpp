/*
 * Checks that a hash does not depend on how the bytes are cut up, that a file's prefix hashes like
 * the same bytes in memory, and that the text form is read strictly.
 */
#include "fs/content_hash.h"

#include <gtest/gtest.h>

#include <string>

#include "program_fixture.h"

namespace quorvale {
namespace {

TEST(ContentHash, PiecesGiveTheHashOfTheWhole) {
  const std::string bytes = "TriBBS caller log\r\n" + std::string(100000, 'x');
  HashStream whole;
  whole.add(bytes.data(), bytes.size());
  HashStream pieces;
  // The 100019 bytes make 128 pieces of 777 and a last one of 563.
  for (std::size_t at = 0; at < bytes.size(); at += 777) {
    pieces.add(bytes.data() + at, std::min<std::size_t>(777, bytes.size() - at));
  }
  EXPECT_EQ(pieces.result(), whole.result());
  HashStream other;
  other.add(bytes.data(), bytes.size() - 1);
  EXPECT_NE(other.result(), whole.result());

  testing::TempDir dir;
  dir.write("log", bytes + "more");
  EXPECT_EQ(hashFilePrefix(dir.file("log"), bytes.size()), whole.result());
  // The file is four bytes longer, so five more is one too many.
  EXPECT_EQ(hashFilePrefix(dir.file("log"), bytes.size() + 5), std::nullopt);
  EXPECT_EQ(hashFilePrefix(dir.file("absent"), 0), std::nullopt);
}

TEST(ContentHash, TextForm) {
  ContentHash hash{0x0123456789abcdefULL, 0xfedcba9876543210ULL};
  EXPECT_EQ(hashText(hash), "0123456789abcdeffedcba9876543210");
  EXPECT_EQ(parseHashText(hashText(hash)), hash);
  // In turn: empty, too short, capitals, 33 digits, a letter past f.
  for (const char* bad :
       {"", "0123", "0123456789ABCDEFfedcba9876543210", "0123456789abcdeffedcba98765432100",
        "0123456789abcdeffedcba987654321g"}) {
    EXPECT_EQ(parseHashText(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace quorvale
