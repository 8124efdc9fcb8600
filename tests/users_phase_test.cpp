// The user statistics phase over two runs in a row, as with "/A": the
// phase's functions are called directly in a board directory, since the end
// of a whole run deletes the work files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/general_stats.h"
#include "common/console.h"
#include "fs/phase_context.h"
#include "program_fixture.h"
#include "users/user_phase.h"

namespace quorvale::testing {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();
WorkPool onCaller(1);  // one job: everything on the calling thread
// This has to stay below the two globals it is built from, because globals of one file are
// initialised from top to bottom.
PhaseContext context{stage, onCaller};

// Right-aligns the name in 31 columns, so "JOHN DOE" gets 23 spaces before it. A name longer than
// 31 characters would make the unsigned subtraction wrap round.
std::string field(const std::string& name) {
  return std::string(31 - name.size(), ' ') + name;
}

// One record as both the extract and DAT1.pas hold it, each count right-aligned in 7 columns. The
// ten counts are uploads, downloads, doors, messages, pages, bulletins, questionnaires, calls,
// online minutes and hangups.
std::string userLine(const std::string& name, const std::vector<int>& counts) {
  std::string out = field(name);
  for (int c : counts) {
    std::string n = std::to_string(c);
    out += std::string(7 - n.size(), ' ') + n;
  }
  return out;
}

std::string rankLine(const std::string& name, int count) {
  std::string n = std::to_string(count);
  return field(name) + " " + std::string(15 - n.size(), ' ') + n;
}

// These 22 spaces and the nine characters of "User Name" make 31, so the heading ends in the
// column where field() ends the names.
const std::string kIndent(22, ' ');
const std::string kSavedHeader = kIndent + "User Name  U/L  D/L Door Mess Page Bull Ques  \r\n" +
                                 kIndent + std::string(38, '_') + "\r\n";

const std::string kSearching =
    "Searching Top Users - Uploaders\nSearching Top Users - Downloaders\n"
    "Searching Top Users - Doors\nSearching Top Users - Messages\n"
    "Searching Top Users - Pages\nSearching Top Users - Bulletins\n"
    "Searching Top Users - Questionnaires \nSearching Top Users - Calls\n"
    "Searching Top Users - Online Times\nSearching Top Users - Hangups\n"
    "Updating Users Specific Bulletins\n";

struct Board {
  TempDir dir;
  // Renews the input of one run, with empty bulletins and the total that the percentages are taken
  // of. DAT1.pas is not touched, so a second run on the same board starts from the users saved by
  // the first.
  void prepareRun(Count totalMinutes, const std::vector<std::string>& extract) const {
    GeneralStats stats;
    counter(stats, kOnlineMinutesTotal) = totalMinutes;
    dir.write("Quorvale.Dat", formatStats(stats));
    dir.write("BULL.ANS", "");
    dir.write("BULL.BBS", "");
    dir.write("Tem1.pas", dosLines(extract));
  }
  std::string run() const {
    // The phase is given no directory, so the board has to be the current one before it starts.
    ScopedCurrentDirectory cd(dir.path());
    std::string console;
    console::captureInto(&console);
    runUserStatisticsPhase(context);
    console::captureInto(nullptr);
    return console;
  }
};

TEST(UsersPhase, TwoRunsInARowAccumulate) {
  Board board;
  std::vector<std::string> config = {"Board", "Sysop", "BULL.ANS", "BULL.BBS", "TRIBBS"};
  config.resize(15);
  config[13] = "TIMES";  // line 14
  board.dir.write("QUORVALE.CFG", dosLines(config));

  // The two records of JOHN DOE must end up as one: uploads 1 + 2 = 3, calls 1 + 1 = 2, minutes 30
  // + 25 = 55.
  board.prepareRun(100, {userLine("JOHN DOE", {1, 2, 0, 1, 0, 3, 0, 1, 30, 0}),
                         userLine("MARY JANE", {0, 1, 1, 0, 1, 0, 1, 1, 45, 1}),
                         userLine("JOHN DOE", {2, 0, 0, 0, 0, 0, 0, 1, 25, 0})});
  EXPECT_EQ(board.run(), "User Data file not found...  Creating new data\n" + kSearching);
  EXPECT_EQ(board.dir.read("DAT1.pas"),
            kSavedHeader + dosLines({userLine("JOHN DOE", {3, 2, 0, 1, 0, 3, 0, 2, 55, 0}),
                                     userLine("MARY JANE", {0, 1, 1, 0, 1, 0, 1, 1, 45, 1})}));
  EXPECT_EQ(board.dir.read("Time30.pas"),
            kIndent + "User Name        Online Minutes\r\n" + kIndent + std::string(31, '-') +
                "\r\n" + dosLines({rankLine("JOHN DOE", 55), rankLine("MARY JANE", 45)}));
  const std::string durationTitle =
      std::string(25, ' ') + "-= Top Callers by Online Duration =-\r\n\r\n";
  EXPECT_EQ(board.dir.read("TIMES.BBS"), "@CLS@ @MOREON@\r\n" + durationTitle + field("JOHN DOE") +
                                             "   00:55   (55.00%)\r\n" + field("MARY JANE") +
                                             "   00:45   (45.00%)\r\n\r\n\r\n");

  // JOHN DOE has no record in this extract, so his saved line must come through unchanged, while
  // MARY JANE's uploads grow from 0 to 4.
  board.prepareRun(400, {userLine("NEW USER", {0, 0, 0, 0, 0, 0, 0, 1, 600, 1}),
                         userLine("MARY JANE", {4, 0, 0, 0, 0, 0, 0, 1, 5, 1})});
  EXPECT_EQ(board.run(), kSearching);
  EXPECT_EQ(board.dir.read("DAT1.pas"),
            kSavedHeader + dosLines({userLine("JOHN DOE", {3, 2, 0, 1, 0, 3, 0, 2, 55, 0}),
                                     userLine("MARY JANE", {4, 1, 1, 0, 1, 0, 1, 2, 50, 2}),
                                     userLine("NEW USER", {0, 0, 0, 0, 0, 0, 0, 1, 600, 1})}));
  // The ranking uses the accumulated hangups, 1 + 1 = 2 for MARY JANE, and still lists a user with
  // none.
  EXPECT_EQ(
      board.dir.read("Hang30.pas"),
      kIndent + "User Name               Hangups\r\n" + kIndent + std::string(31, '-') + "\r\n" +
          dosLines({rankLine("MARY JANE", 2), rankLine("NEW USER", 1), rankLine("JOHN DOE", 0)}));
  const std::string ascii = board.dir.read("BULL.BBS");
  // A search with rfind from position 0 can match only there, so this checks how the file begins.
  // NEW USER has no uploads and is left out of this bulletin.
  EXPECT_EQ(ascii.rfind("@MOREON@@MORE@@CLS@\r\n" + std::string(32, ' ') +
                            "-= Top Uploader(s) =-\r\n\r\n" + field("MARY JANE") + "    4" +
                            field("JOHN DOE") + "    3\r\n\r\n\r\n@MOREON@@MORE@@CLS@\r\n",
                        0),
            0u);
  // Minutes of both runs are divided by the total of the second run alone: 55 / 400 is 13.75%. The
  // 600 minutes of NEW USER give 150.00%, so a share is not capped at 100.
  EXPECT_NE(
      ascii.find("@MOREON@@MORE@@CLS@\r\n" + durationTitle + field("NEW USER") +
                 "   10:00   (150.00%)\r\n" + field("JOHN DOE") + "   00:55   (13.75%)\r\n" +
                 field("MARY JANE") + "   00:50   (12.50%)\r\n\r\n\r\n@MOREON@@MORE@@CLS@\r\n"),
      std::string::npos);
}

}  // namespace
}  // namespace quorvale::testing
