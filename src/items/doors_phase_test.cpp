/*
 * Runs the doors phase on small boards and compares bulletins, console text and "DAT3.pas" with
 * complete expected strings. Each test builds an ItemBoard, writes its input files, calls
 * runItemPhase() and only then reads the results. No table merged ahead is passed, so the phase
 * loads "DAT3.pas" and merges "Tem3.pas" itself. The tests share one stage, pool and context.
 */
#include <gtest/gtest.h>

#include "board/general_stats.h"
#include "fs/phase_context.h"
#include "items/item_phases.h"
#include "items/item_test_board.h"

namespace quorvale::testing {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();
WorkPool onCaller(1);  // one job: everything on the calling thread
// Must stand below the stage and the pool: objects at this scope are built in the order they are
// written, and the context is made from both.
PhaseContext context{stage, onCaller};

const std::string kRestingHeader = spaces(16) + "Door Name" + spaces(8) + "Count" + spaces(4) +
                                   "Min Used\r\n" + spaces(14) + std::string(36, '-') + "\r\n";

// A "Tem3.pas" line: the name in 41 columns, the minutes in 9.
std::string use(const std::string& door, int minutes) {
  return aligned(door, 41) + aligned(std::to_string(minutes), 9);
}

// A "DAT3.pas" entry line in resting form.
std::string resting(const std::string& door, int count, int minutes) {
  return aligned(door, 41) + " " + aligned(std::to_string(count), 12) +
         aligned(std::to_string(minutes), 12) + "\r\n";
}

// Alpha has six uses of 5 minutes and one of 15, so count 7 and 45 minutes; Beta has one use of 9.
// The shares are 7 / 28 = 25% and 1 / 28 = 3.57% of the doors used, then 45 / 900 = 5% and 9 / 900
// = 1% of the door minutes.
TEST(DoorsPhase, ShowsSharesOfDoorsUsedAndDoorMinutes) {
  ItemBoard board({}, {{kDoorsUsed, 28}, {kDoorMinutesTotal, 900}});
  board.writeLines("Tem3.pas",
                   {use("Alpha", 5), use("Alpha", 5), use("Beta", 9), use("Alpha", 5),
                    use("Alpha", 5), use("Alpha", 5), use("Alpha", 5), use("Alpha", 15)});
  runItemPhase(context, kDoorsPhase);

  const std::string opened = spaces(31) + "-= Top Doors Opened =-\r\n";
  const std::string usage = spaces(28) + "-= Top Doors by Usage Time =-\r\n";
  const std::string alpha = aligned("Alpha", 43);
  const std::string beta = aligned("Beta", 43);
  EXPECT_EQ(board.appended("MAIN.BBS"),
            "@MOREON@@MORE@@CLS@\r\n" + opened + "\r\n" +                   //
                alpha + aligned("7", 12) + "   (25.00%)\r\n" +              //
                beta + aligned("1", 12) + "   (03.57%)\r\n" + "\r\n\r\n" +  //
                "@MOREON@@MORE@@CLS@\r\n" + usage + "\r\n" +                //
                alpha + spaces(4) + "00:45" + "   (05.00%)\r\n" +           //
                beta + spaces(4) + "00:09" + "   (01.00%)\r\n" + "\r\n\r\n");
  EXPECT_EQ(board.appended("MAIN.ANS"),
            "@MOREON@@MORE@@CLS@\r\n" + kYellow + opened + "\r\n" +                          //
                kCyan + alpha + kRed + aligned("7", 12) + "   " + kWhite + "(25.00%)\r\n" +  //
                kCyan + beta + kRed + aligned("1", 12) + "   " + kWhite + "(03.57%)\r\n" +   //
                "\r\n\r\n" + "@MOREON@@MORE@@CLS@\r\n" + kYellow + usage + "\r\n" +          //
                kCyan + alpha + spaces(4) + kYellow + "00:45" + "   " + kWhite + "(05.00%)\r\n" +
                kCyan + beta + spaces(4) + kYellow + "00:09" + "   " + kWhite + "(01.00%)\r\n" +
                "\r\n\r\n");
  // The run saves this file three times; only the last save, in resting form, is left to compare.
  EXPECT_EQ(board.read("DAT3.pas"),
            kRestingHeader + resting("Alpha", 7, 45) + resting("Beta", 1, 9));
  EXPECT_EQ(board.console(),
            "Doors Related Statistics\nSearching Top Door(s) used by Opened Times\n"
            "Searching Top Door(s) used by Duration of Useage\n");
}

// The list bulletins of lines 17 and 18 without their title lines.
std::string listed(const ItemBoard& board, const std::string& stem) {
  std::string bytes = board.read(stem + ".BBS");
  // The mark is the end of the title, its line break and the empty line: 6 characters, hence the 6
  // added below. Without a match the file's bytes come back behind a label, so the failed
  // comparison shows them.
  std::size_t start = bytes.find("=-\r\n\r\n");
  return start == std::string::npos ? "(no section) " + bytes : bytes.substr(start + 6);
}

// Ascending by count the table is B 2, C 3, A 5; ascending by minutes it becomes C 10, B 30, A 30.
// Read from the last entry back, that is A, B, C, with A before B as in the count ranking.
TEST(DoorsPhase, RanksMinutesFromTheCountRanking) {
  ItemBoard board({{17, "OPENED"}, {18, "USAGE"}});
  board.write("DAT3.pas",
              kRestingHeader + resting("A", 5, 30) + resting("B", 2, 30) + resting("C", 3, 10));
  runItemPhase(context, kDoorsPhase);
  const std::string share = "   (00.00%)\r\n";
  EXPECT_EQ(listed(board, "OPENED"), aligned("A", 43) + aligned("5", 12) + share +
                                         aligned("C", 43) + aligned("3", 12) + share +
                                         aligned("B", 43) + aligned("2", 12) + share + "\r\n\r\n");
  EXPECT_EQ(listed(board, "USAGE"),
            aligned("A", 43) + spaces(4) + "00:30" + share + aligned("B", 43) + spaces(4) +
                "00:30" + share + aligned("C", 43) + spaces(4) + "00:10" + share + "\r\n\r\n");
  EXPECT_EQ(board.read("DAT3.pas"),
            kRestingHeader + resting("A", 5, 30) + resting("B", 2, 30) + resting("C", 3, 10));
}

TEST(DoorsPhase, RestsByMinutesAndReloadsInThatOrder) {
  ItemBoard board({{17, "OPENED"}});
  board.writeLines("Tem3.pas", {use("X", 5), use("Y", 20), use("Z", 10)});
  runItemPhase(context, kDoorsPhase);
  EXPECT_EQ(board.read("DAT3.pas"),
            kRestingHeader + resting("Y", 1, 20) + resting("Z", 1, 10) + resting("X", 1, 5));

  // All counts equal: no exchange, so the next count ranking is the reverse
  // of the order the data file was loaded in.
  board.write("Tem3.pas", "");
  // The extract is emptied before this run, or its three uses would be merged a second time. The
  // file is loaded as Y, Z, X and shown as X, Z, Y.
  runItemPhase(context, kDoorsPhase);
  const std::string share = "   (00.00%)\r\n";
  EXPECT_EQ(listed(board, "OPENED"), aligned("X", 43) + aligned("1", 12) + share +
                                         aligned("Z", 43) + aligned("1", 12) + share +
                                         aligned("Y", 43) + aligned("1", 12) + share + "\r\n\r\n");
}

}  // namespace
}  // namespace quorvale::testing
