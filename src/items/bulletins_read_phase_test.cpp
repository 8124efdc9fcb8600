/*
 * Runs the bulletins-read phase on small boards and compares the files and console lines it leaves
 * with text built here. A test sets up an ItemBoard, writes "Tem5.pas" by way of reads(), calls
 * runItemPhase() with the shared context and reads the results back from the board. The input must
 * be in place before that call, since the phase takes the menu first, then the reads, then the
 * stored totals. The cases cover merging and shares, the order of equal counts, and a menu that is
 * gone.
 */
#include <gtest/gtest.h>

#include "board/general_stats.h"
#include "common/failure.h"
#include "fs/phase_context.h"
#include "items/item_phases.h"
#include "items/item_test_board.h"

namespace quorvale::testing {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();
WorkPool onCaller(1);  // one job: everything on the calling thread
// Objects at namespace scope in one source file are constructed in the order they are defined, so
// the context has to follow the stage and the pool it is built from.
PhaseContext context{stage, onCaller};

// "Tem5.pas" with the reads of this run by bulletin number.
std::string reads(const std::map<int, int>& byNumber) {
  // The phase reads one line for each of its 99 entries, so a bulletin without reads still needs
  // its "0": {{1, 4}, {3, 2}} gives 4, 0, 2 and then 96 zeros.
  std::vector<std::string> lines;
  for (int k = 1; k <= 99; ++k) {
    auto it = byNumber.find(k);
    lines.push_back(std::to_string(it == byNumber.end() ? 0 : it->second));
  }
  return dosLines(lines);
}

std::string line(const std::string& name, int count, const char* share) {
  return aligned(name, 43) + aligned(std::to_string(count), 12) + "   " + share + "\r\n";
}

const std::string kOpening = "@MOREON@@MORE@@CLS@\r\n";
const std::string kTitle = spaces(31) + "-= Top Bulletins =-  \r\n";

TEST(BulletinsReadPhase, NamesByTheMenuAndKeepsTotalsByNumber) {
  ItemBoard board({{20, "BULL"}}, {{kBulletinsRead, 16}});
  // The name ends at the comma, and the blank line takes no number: "Rules" is bulletin 1 and
  // "News" bulletin 2. Bulletins 3 and 7 have reads but no name, so they are listed with blanks.
  board.writeLines(ItemBoard::kMenu, {"Bulletin menu", "Rules,RULES", spaces(25), "News", ""});
  board.write("Tem5.pas", reads({{1, 4}, {3, 2}, {7, 2}}));
  // A file of an earlier run: its names are not used, line 2 adds 6 to
  // bulletin 2, and a line past the 99th is passed over.
  std::vector<std::string> earlier(99, aligned("", 41) + aligned("0", 5));
  earlier[1] = aligned("Old News", 41) + aligned("6", 5);
  earlier.push_back("not a bulletin line");
  board.writeLines("DAT5.pas", earlier);
  runItemPhase(context, kBulletinsReadPhase);

  std::vector<std::string> saved(99, spaces(41) + "    0");
  saved[0] = aligned("Rules", 41) + "    4";
  saved[1] = aligned("News", 41) + "    6";
  saved[2] = spaces(41) + "    2";
  saved[6] = spaces(41) + "    2";
  EXPECT_EQ(board.read("DAT5.pas"), dosLines(saved));

  // Shares are taken of the counter, 16, not of the 14 reads listed: 6 / 16 is 37.50%. "News"
  // leads by its stored 6 alone, having no reads in this run.
  const std::string body = line("News", 6, "(37.50%)") + line("Rules", 4, "(25.00%)") +
                           line("", 2, "(12.50%)") + line("", 2, "(12.50%)") + "\r\n\r\n";
  EXPECT_EQ(board.appended("MAIN.BBS"), kOpening + kTitle + "\r\n" + body);
  EXPECT_EQ(board.read("BULL.BBS"), "@CLS@ @MOREON@\r\n" + kTitle + "\r\n" + body);
  EXPECT_EQ(board.appended("MAIN.ANS"),
            kOpening + kYellow + kTitle + "\r\n" + kCyan + aligned("News", 43) + kRed +
                aligned("6", 12) + "   " + kWhite + "(37.50%)\r\n" + kCyan + aligned("Rules", 43) +
                kRed + aligned("4", 12) + "   " + kWhite + "(25.00%)\r\n" + kCyan + spaces(43) +
                kRed + aligned("2", 12) + "   " + kWhite + "(12.50%)\r\n" + kCyan + spaces(43) +
                kRed + aligned("2", 12) + "   " + kWhite + "(12.50%)\r\n" + "\r\n\r\n");
  EXPECT_EQ(board.console(), "Bulletins Related Statistics\nSearching Top Bulletin(s) Read\n");
}

TEST(BulletinsReadPhase, SortsAll99EntriesZeroCountsIncluded) {
  // Equal counts come out in the order the sort over all 99 entries leaves
  // (sorting the read bulletins alone would list 3, 2, 1 in the second case).
  const std::pair<std::vector<int>, std::vector<const char*>> cases[] = {
      {{3, 7}, {"Seven", "Three"}},
      {{1, 2, 3}, {"One", "Three", "Two"}},
  };
  for (const auto& [numbers, order] : cases) {
    SCOPED_TRACE(numbers.size());
    // A new board for each case keeps the totals apart: bulletin 3 is in both, and with the first
    // case's "DAT5.pas" carried over it would show 20, not 10.
    ItemBoard board;
    board.writeLines(ItemBoard::kMenu,
                     {"Bulletin menu", "One", "Two", "Three", "Four", "Five", "Six", "Seven"});
    std::map<int, int> thisRun;
    for (int k : numbers) thisRun[k] = 10;
    board.write("Tem5.pas", reads(thisRun));
    runItemPhase(context, kBulletinsReadPhase);
    std::string body;
    for (const char* name : order) body += line(name, 10, "(00.00%)");
    EXPECT_EQ(board.appended("MAIN.BBS"), kOpening + kTitle + "\r\n" + body + "\r\n\r\n");
  }
}

TEST(BulletinsReadPhase, MissingMenuEndsTheRunWithExitCodeOne) {
  ItemBoard board;
  board.remove(ItemBoard::kMenu);
  board.write("Tem5.pas", reads({{1, 3}}));
  board.writeLines("DAT5.pas", {aligned("Rules", 41) + aligned("5", 5)});
  try {
    runItemPhase(context, kBulletinsReadPhase);
    FAIL() << "the phase went on without its menu";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.exitCode, 1);
    EXPECT_STREQ(failure.what(),
                 "TRIBBS/NWORK/bulletin.mnu: bulletin menu not found (configuration line 5 names "
                 "the TriBBS directory \"TRIBBS\")");
  }
  EXPECT_EQ(board.console(), "Bulletins Related Statistics\nBULLETIN.MNU not found!!!!\n");
  EXPECT_EQ(board.read("MAIN.BBS"), kEarlierSection);
  EXPECT_EQ(board.read("MAIN.ANS"), kEarlierSection);
  // The menu is looked for before the totals are merged or any file is written, so bulletin 1
  // stays at 5 and does not become 5 + 3 = 8.
  EXPECT_EQ(board.read("DAT5.pas"), dosLines({aligned("Rules", 41) + aligned("5", 5)}));
}

}  // namespace
}  // namespace quorvale::testing
