/*
 * Checks that ranking lines survive writing and reading back, and that a reader asked for more
 * users than the file holds gets empty entries. The files are built in memory, the first with the
 * production writers and the others by hand.
 */
#include "board/ranking_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"

namespace quorvale {
namespace {

using testing::dosLines;

// Pads a name to the 31-character field; it must not be longer, as the unsigned subtraction would
// wrap around.
std::string field(const std::string& name) {
  return std::string(31 - name.size(), ' ') + name;
}

// What the lists write, the bulletins read back: the name field whole and
// every count, the widest ones included.
TEST(RankingFile, LinesReadBackAsWritten) {
  const std::vector<TopEntry> ranked = {
      {field("FIRST USER"), 2147483647}, {field("SECOND"), -2147483647 - 1}, {field("Z"), 0}};
  std::string file = rankingHeader("Uploads", 9, 25);
  EXPECT_EQ(file, std::string(22, ' ') + "User Name" + std::string(9, ' ') + "Uploads\r\n" +
                      std::string(22, ' ') + std::string(25, '-') + "\r\n");
  for (const TopEntry& entry : ranked) appendRankingLine(file, entry.nameField, entry.count);
  // A count of 0 takes one of its 15 columns, which leaves 14 blanks after the separating one.
  EXPECT_EQ(file.substr(file.find(field("Z"))), field("Z") + " " + std::string(14, ' ') + "0\r\n");
  TextReader reader = TextReader::fromBytes(file);
  std::vector<TopEntry> read = readRankingEntries(reader, 3);
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    EXPECT_EQ(read[i].nameField, ranked[i].nameField);
    EXPECT_EQ(read[i].count, ranked[i].count);
  }
}

TEST(RankingFile, ReadsTheFirstEntriesAndEmptyOnesPastTheEnd) {
  std::vector<std::string> lines = {"header", "rule"};
  // One user more than is asked for below, so the read must stop at U30.
  for (int i = 1; i <= 31; ++i)
    lines.push_back(field(std::string("U").append(std::to_string(i))) + " " + std::string(14, ' ') +
                    "1");
  TextReader full = TextReader::fromBytes(dosLines(lines));
  std::vector<TopEntry> read = readRankingEntries(full, 30);
  ASSERT_EQ(read.size(), 30u);
  EXPECT_EQ(read[29].nameField, field("U30"));
  EXPECT_EQ(read[29].count, 1);

  // The count is not in its usual column here; it is found by skipping blanks after the name.
  TextReader shortFile = TextReader::fromBytes(dosLines({"h", "r", field("ONE") + "      3"}));
  read = readRankingEntries(shortFile, 30);
  EXPECT_EQ(read[0].nameField, field("ONE"));
  EXPECT_EQ(read[0].count, 3);
  EXPECT_EQ(read[1].nameField, "");
  EXPECT_EQ(read[29].count, 0);
}

}  // namespace
}  // namespace quorvale
