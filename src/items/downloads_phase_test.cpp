/*
 * Runs the downloads phase on small boards and compares the saved "DAT2.pas", the bulletins and
 * the console text with expected strings. Two tests go through tables of cases, with a new
 * ItemBoard for each case; the last follows one run into the main and the list bulletins. Input
 * files must be written before runItemPhase(), which reads the data file, merges "Tem2.pas" and
 * replaces the data file.
 */
#include <gtest/gtest.h>

#include "fs/phase_context.h"
#include "items/item_phases.h"
#include "items/item_test_board.h"

namespace quorvale::testing {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();
WorkPool onCaller(1);  // one job: everything on the calling thread
PhaseContext context{stage, onCaller};

const std::vector<std::string> kDownloadsHeader = {"   File Name|Count", "   ---------------"};

// Used for the input as well as the expected file, so a case lists entry lines only and the run
// has to write the same two header lines back.
std::vector<std::string> withHeader(const std::vector<std::string>& entries) {
  std::vector<std::string> lines = kDownloadsHeader;
  lines.insert(lines.end(), entries.begin(), entries.end());
  return lines;
}

struct RankingCase {
  const char* what;
  std::vector<std::string> stored;   // entry lines of "DAT2.pas" before the run
  std::vector<std::string> thisRun;  // lines of "Tem2.pas"
  std::vector<std::string> saved;    // entry lines of "DAT2.pas" after the run
};

// In the first case the sorted table ends as A, D, C, B, with B and D having changed places, and
// is saved from its last entry back. In the third, the 16-character name equals no 12-character
// field, so each of its lines adds an entry; the 12-character line then raises both from 1 to 2.
TEST(DownloadsPhase, MergesThisRunAndSavesTheRanking) {
  const RankingCase cases[] = {
      {"ties come out in the order the exchange sort leaves",
       {"       A.ZIP 1", "       B.ZIP 2", "       C.ZIP 1", "       D.ZIP 1"},
       {},
       {"       B.ZIP 2", "       C.ZIP 1", "       D.ZIP 1", "       A.ZIP 1"}},
      {"names are compared whole, case included",
       {"     FOO.ZIP 2"},
       {"     foo.zip", "     FOO.ZIP", "     BAR.ZIP", "     foo.zip"},
       {"     FOO.ZIP 3", "     foo.zip 2", "     BAR.ZIP 1"}},
      {"a line longer than the field never matches and adds its first 12 characters",
       {},
       {"LONGFILENAME.ZIP", "LONGFILENAME.ZIP", "LONGFILENAME"},
       {"LONGFILENAME 2", "LONGFILENAME 2"}},
      {"every equal entry takes the use",
       {"       X.ZIP 1", "       Y.ZIP 5", "       X.ZIP 3"},
       {"       X.ZIP"},
       {"       Y.ZIP 5", "       X.ZIP 4", "       X.ZIP 2"}},
  };
  for (const RankingCase& c : cases) {
    SCOPED_TRACE(c.what);
    ItemBoard board;
    board.writeLines("DAT2.pas", withHeader(c.stored));
    board.writeLines("Tem2.pas", c.thisRun);
    runItemPhase(context, kDownloadsPhase);
    EXPECT_EQ(board.read("DAT2.pas"), dosLines(withHeader(c.saved)));
  }
}

const std::string kOpening = "@MOREON@@MORE@@CLS@\r\n";
const std::string kTitle = spaces(29) + "-= Top Downloads! =-\r\n";

struct CellsCase {
  std::vector<std::string> stored;
  std::string body;  // the ASCII section after its title and empty line
};

// A cell takes 6 + 12 + 6 = 24 columns. Three entries fill a line, which gets its own break before
// the two closing ones; with four, the first closing break ends the short line. An empty table
// leaves just the two closing breaks.
TEST(DownloadsPhase, WritesThreeCellsToALine) {
  const std::string a = spaces(6) + "       A.ZIP" + "     4";
  const std::string b = spaces(6) + "       B.ZIP" + "     3";
  const std::string c = spaces(6) + "       C.ZIP" + "     2";
  const std::string d = spaces(6) + "       D.ZIP" + "    10";
  const CellsCase cases[] = {
      {{}, "\r\n\r\n"},
      {{"       A.ZIP 4", "       B.ZIP 3", "       C.ZIP 2"}, a + b + c + "\r\n\r\n\r\n"},
      {{"       D.ZIP 10", "       A.ZIP 4", "       B.ZIP 3", "       C.ZIP 2"},
       d + a + b + "\r\n" + c + "\r\n\r\n"},
  };
  for (const CellsCase& cell : cases) {
    SCOPED_TRACE(cell.stored.size());
    ItemBoard board;
    board.writeLines("DAT2.pas", withHeader(cell.stored));
    runItemPhase(context, kDownloadsPhase);
    EXPECT_EQ(board.appended("MAIN.BBS"), kOpening + kTitle + "\r\n" + cell.body);
  }
}

TEST(DownloadsPhase, WritesTheAnsiAndListBulletinTwins) {
  ItemBoard board({{16, "DL"}});
  board.writeLines("DAT2.pas", withHeader({"       A.ZIP 12", "       B.ZIP 3"}));
  board.writeLines("Tem2.pas", {"       B.ZIP"});
  runItemPhase(context, kDownloadsPhase);
  const std::string ansiBody = kYellow + kTitle + "\r\n" + spaces(6) + kCyan + "       A.ZIP" +
                               kRed + "    12" + spaces(6) + kCyan + "       B.ZIP" + kRed +
                               "     4" + "\r\n\r\n";
  const std::string asciiBody = kTitle + "\r\n" + spaces(6) + "       A.ZIP" + "    12" +
                                spaces(6) + "       B.ZIP" + "     4" + "\r\n\r\n";
  EXPECT_EQ(board.appended("MAIN.ANS"), kOpening + ansiBody);
  EXPECT_EQ(board.appended("MAIN.BBS"), kOpening + asciiBody);
  EXPECT_EQ(board.read("DL.ANS"), "@CLS@ @MOREON@\r\n" + ansiBody);
  EXPECT_EQ(board.read("DL.BBS"), "@CLS@ @MOREON@\r\n" + asciiBody);
  EXPECT_EQ(board.console(), "Downloads Related Statistics\nSearching Top Download(s)\n");
}

}  // namespace
}  // namespace quorvale::testing
