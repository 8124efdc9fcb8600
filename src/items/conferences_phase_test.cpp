/*
 * Runs the conferences phase once on a small board and compares the data file, the main and list
 * bulletins and the console lines with text built here. "Tem4.pas" holds one line per message, and
 * the phase counts equal names into entries, saves them in "DAT4.pas" and prints them ranked with
 * their shares. The same title and rows are expected in each bulletin checked, with a different
 * opening line in the main one and colour codes in the ANSI one.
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
PhaseContext context{stage, onCaller};

TEST(ConferencesPhase, RanksConferencesWithTheirShareOfMessages) {
  ItemBoard board({{19, "CONF"}}, {{kMessagesEntered, 48}});
  std::vector<std::string> thisRun;
  for (int i = 0; i < 12; ++i) thisRun.push_back(aligned("Main", 41));
  // The three "main" lines split the "Main" lines into runs of 3 and 9. The expected 12 and 3 thus
  // show that names are counted wherever they stand and that case tells them apart.
  thisRun.insert(thisRun.begin() + 3, 3, aligned("main", 41));
  thisRun.push_back(aligned("Local", 41));
  board.writeLines("Tem4.pas", thisRun);
  runItemPhase(context, kConferencesPhase);

  EXPECT_EQ(board.read("DAT4.pas"),
            dosLines({spaces(20) + "Conf Name|Count", spaces(20) + std::string(15, '-'),
                      aligned("Main", 41) + " 12", aligned("main", 41) + " 3",
                      aligned("Local", 41) + " 1"}));
  const std::string title = spaces(31) + "-= Top Conferences =-\r\n";
  // The shares are of the counter, 48, though only 16 lines were read: 12 / 48 is 25.00%, 3 / 48
  // is 06.25% and 1 / 48 is 02.08%, with a leading zero below ten.
  const std::string ascii = title + "\r\n" +                                               //
                            aligned("Main", 43) + aligned("12", 12) + "   (25.00%)\r\n" +  //
                            aligned("main", 43) + aligned("3", 12) + "   (06.25%)\r\n" +   //
                            aligned("Local", 43) + aligned("1", 12) + "   (02.08%)\r\n" +
                            "\r\n\r\n";
  EXPECT_EQ(board.appended("MAIN.BBS"), "@MOREON@@MORE@@CLS@\r\n" + ascii);
  EXPECT_EQ(board.read("CONF.BBS"), "@CLS@ @MOREON@\r\n" + ascii);
  EXPECT_EQ(board.read("CONF.ANS"),
            "@CLS@ @MOREON@\r\n" + kYellow + title + "\r\n" +                                     //
                kCyan + aligned("Main", 43) + kRed + aligned("12", 12) + "   " + kWhite +         //
                "(25.00%)\r\n" + kCyan + aligned("main", 43) + kRed + aligned("3", 12) + "   " +  //
                kWhite + "(06.25%)\r\n" + kCyan + aligned("Local", 43) + kRed + aligned("1", 12) +
                "   " + kWhite + "(02.08%)\r\n" + "\r\n\r\n");
  EXPECT_EQ(board.console(), "Conferences Related Statistics\nSearching Top Confernece(s)\n");
}

}  // namespace
}  // namespace quorvale::testing
