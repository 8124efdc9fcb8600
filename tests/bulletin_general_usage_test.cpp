// The general usage phase as the run driver calls it, and as part of a whole
// run: the main bulletin made from a hand-written store.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bulletin/general_usage.h"
#include "common/console.h"
#include "common/failure.h"
#include "fs/phase_context.h"
#include "program_fixture.h"

namespace quorvale::testing {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();
WorkPool onCaller(1);  // one job: everything on the calling thread
// Declared last because objects at namespace scope in one file are built in order of declaration,
// and this one is built from stage and onCaller. The tests below that call the phase directly
// share it.
PhaseContext context{stage, onCaller};

// 12 logons, 4 of them sysop sessions; 1 minute online over 8 remote calls
// and 200 door minutes over 3 doors; line 29 has 20 characters.
const std::vector<std::string> kStore = {
    // counters 1 to 28
    "12", "3", "5", "3", "4", "6", "1", "3", "2", "1", "1", "2", "1", "4", "1", "0", "2", "0", "1",
    "0", "0", "0", "0", "1", "200", "0", "1", "0",
    // first and last date
    "12-01-96 08:15 ABCDE", "12-02-96 23:59",
    // connection speeds, normal then error-corrected
    "0", "0", "1", "0", "0", "0", "2", "0", "0", "0", "0", "0",  //
    "0", "0", "0", "0", "0", "0", "1", "0", "0", "0", "4", "0",  //
    // logon hours 0 to 23
    "0", "0", "0", "0", "0", "0", "0", "0", "0", "2", "0", "0",  //
    "0", "1", "0", "0", "0", "0", "0", "0", "4", "0", "0", "1"};

// Names are padded on the left to a common width of 31 characters, while the bulletin is expected
// to show them without that padding, so the phase has to trim them.
const std::vector<std::string> kNewUsers = {"                       JOHN DOE",
                                            "                     MARY SMITH",
                                            "                        ANN ROE"};

// The shaded part of a chart bar in code page 437. One byte is one screen column there, so the
// cell count is also the drawn width; the \xDD that ends a bar is added by the caller.
std::string body(std::size_t cells) {
  return std::string(cells, '\xB1');
}
std::string rules(std::size_t n) {
  return std::string(n, '\xC4');
}

// The ASCII file of the main bulletin for kStore and kNewUsers.
std::string expectedAscii() {
  const std::string blank;
  // Stands before each section after the first. The title page ends with its own longer sequence
  // instead, which also switches MOREON off again.
  const std::string page = "@MOREON@@MORE@@CLS@";
  const std::vector<std::string> summaryRows = {
      "   Remote Calls..........:       8          New Users Added.......:       3",
      "   Uploads Completed.....:       3          Downloads Completed...:       5",
      "   Doors Used............:       3          Questionnaires Used...:       1",
      "   Bulletins Read........:       4          Messages Entered......:       6",
      "   Users Paged...........:       2          SysOp Entered CHATs...:       1",
      "   Total User Online(m):         1          Aver. User Online(m):      0.13",
      "   Total Door Usage(m).:       200          Aver. Door Usage(m).:     66.67",
      "   Locked or Deleted User:       1          Incorrect Passwords...:       2",
      "   Bad Uploads...........:       0          Keyboard Time Outs....:       1",
      "   Drop Carriers.........:       1          Duplicated Messages...:       0",
      "   Sysop Sessions........:       4          Edits User Base.......:       1",
      "   Edits File Base.......:       0          Edits Message Base....:       2",
      "   Edits Events Base.....:       0          Viewed Caller Logs....:       1",
      "   Sorted File Lists.....:       0          Packed Users Base.....:       0",
      "   Moved Files...........:       0          Removed Files.........:       0"};
  // Row i pairs entry i of the store's normal speeds with entry i of its error-corrected speeds.
  // The totals 3 and 5 add up to the 8 remote calls, which the percentages of the speed chart
  // further down rest on.
  const std::vector<std::string> speedRows = {
      "                  300 :       0                     300E :       0",
      "                 1200 :       0                    1200E :       0",
      "                 2400 :       1                    2400E :       0",
      "                 4800 :       0                    4800E :       0",
      "                 9600 :       0                    9600E :       0",
      "                12000 :       0                   12000E :       0",
      "                14400 :       2                   14400E :       1",
      "                16800 :       0                   16800E :       0",
      "                19200 :       0                   19200E :       0",
      "                38400 :       0                   38400E :       0",
      "                57600 :       0                   57600E :       4",
      "               115200 :       0                  115200E :       0",
      "                Total :       3                    Total :       5"};
  // Row i holds hour i on the left and hour i + 12 on the right, so store hours 9, 13, 20 and 23
  // land in rows 9, 1, 8 and 11. The totals 2 and 6 again give 8 calls.
  const std::vector<std::string> hourRows = {
      "               12 AM -  1 AM :       0       12 PM -  1 PM :       0",
      "                1 AM -  2 AM :       0        1 PM -  2 PM :       1",
      "                2 AM -  3 AM :       0        2 PM -  3 PM :       0",
      "                3 AM -  4 AM :       0        3 PM -  4 PM :       0",
      "                4 AM -  5 AM :       0        4 PM -  5 PM :       0",
      "                5 AM -  6 AM :       0        5 PM -  6 PM :       0",
      "                6 AM -  7 AM :       0        6 PM -  7 PM :       0",
      "                7 AM -  8 AM :       0        7 PM -  8 PM :       0",
      "                8 AM -  9 AM :       0        8 PM -  9 PM :       4",
      "                9 AM - 10 AM :       2        9 PM - 10 PM :       0",
      "               10 AM - 11 AM :       0       10 PM - 11 PM :       0",
      "               11 AM - 12 PM :       0       11 PM - 12 AM :       1",
      "                       Total :       2               Total :       6"};

  std::vector<std::string> lines = {
      "@CLS@",
      blank,
      "  Total BBS Usage Information Bulletin for TriBBS! ",
      blank,
      "  Compiled via Quorvale version 1.00",
      blank,
      "          Sysop -  Sys Op",
      blank,
      "@MOREON@@MORE@@CLS@@MOREOFF@",
      "\xDA" + rules(76) + "\xBF",
      "             Log dated from   12-01-96 08:15 to 12-02-96 23:59",
      "             " + rules(50)};
  // Rules follow rows 4, 6 and 9, counted from 0, so they close the groups ending in Users Paged,
  // Total Door Usage and Drop Carriers. Derived figures in these rows are 12 - 4 = 8 remote calls,
  // 1 / 8 = 0.125 shown as 0.13, and 200 / 3 shown as 66.67.
  for (std::size_t i = 0; i < summaryRows.size(); ++i) {
    lines.push_back(summaryRows[i]);
    if (i == 4 || i == 6 || i == 9) lines.push_back("   " + rules(72));
  }
  lines.push_back("\xC0" + rules(76) + "\xD9");

  const std::string speedRule = std::string(15, ' ') + rules(51);
  lines.insert(lines.end(), {page, std::string(30, ' ') + "-= Logon Baud Rates =-", blank,
                             std::string(15, ' ') + "Normal Connection" + std::string(18, ' ') +
                                 "Error Connection ",
                             speedRule});
  // The last row is held back because it is the total, which belongs below the second rule.
  lines.insert(lines.end(), speedRows.begin(), speedRows.end() - 1);
  lines.insert(lines.end(), {speedRule, speedRows.back(), blank});

  const std::string hourRule = std::string(15, ' ') + rules(53);
  lines.insert(lines.end(),
               {page, std::string(31, ' ') + "-= Users Logon Hours =-", blank, hourRule});
  lines.insert(lines.end(), hourRows.begin(), hourRows.end() - 1);
  lines.insert(lines.end(), {hourRule, hourRows.back(), blank});

  // Only speeds with calls get a bar, normal ones before error-corrected ones. Shares are of 8
  // calls: 1 gives 12.50%, 2 gives 25.00% and 4 gives 50.00%. The 50% bar has 25 cells and then
  // \xDD, which puts its end exactly above the \xC1 tick of the base line.
  lines.insert(
      lines.end(),
      {page, std::string(28, ' ') + "-= Logon Baud Rates Chart =-", blank,
       "    2400 \xB3" + body(5) + "\xDD  12.50%", "   14400 \xB3" + body(11) + "\xDD  25.00%",
       "  14400E \xB3" + body(5) + "\xDD  12.50%", "  57600E \xB3" + body(25) + "\xDD  50.00%",
       std::string(9, ' ') + "\xC0" + rules(25) + "\xC1" + rules(23) + "\xD9",
       std::string(34, ' ') + "50 %" + std::string(19, ' ') + "100 %", blank});
  // Same scale and bar lengths as the speed chart, but the captions take 13 columns instead of 9,
  // so the base line and its labels move four columns right. Hours without a logon are left out.
  lines.insert(lines.end(),
               {page, std::string(27, ' ') + "-= User Logon Time Chart =-", blank,
                "  9AM - 10AM \xB3" + body(11) + "\xDD  25.00%",
                "  1PM -  2PM \xB3" + body(5) + "\xDD  12.50%",
                "  8PM -  9PM \xB3" + body(25) + "\xDD  50.00%",
                " 11PM - 12AM \xB3" + body(5) + "\xDD  12.50%",
                std::string(13, ' ') + "\xC0" + rules(25) + "\xC1" + rules(23) + "\xD9",
                std::string(38, ' ') + "50 %" + std::string(19, ' ') + "100 %", blank});
  // Names go two to a line in file order, each centred in its half; the odd third name stands
  // alone on the last line.
  lines.insert(lines.end(),
               {page, std::string(33, ' ') + "-= New Users =-", blank,
                std::string(27, ' ') + "JOHN DOE" + std::string(25, ' ') + "MARY SMITH",
                std::string(28, ' ') + "ANN ROE", blank});
  return dosLines(lines);
}

// Keeps empty lines, but drops whatever follows the last CR LF: "a\r\n\r\nb" gives "a" and "".
// Text without any CR LF gives no lines at all.
std::vector<std::string> splitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  return lines;
}

// The text of an ANSI file without its colour codes.
std::string withoutColourCodes(const std::string& ansi) {
  std::string visible;
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] == '\x1b') {
      // Leaves i on the closing 'm', which the loop's increment then steps over. This suits colour
      // codes only, since another kind of escape sequence would swallow text up to the next 'm'. A
      // code that is never closed drops the rest of the text.
      i = ansi.find('m', i);
      if (i == std::string::npos) break;
    } else {
      visible.push_back(ansi[i]);
    }
  }
  return visible;
}

// The TRIBBS folder named in the configuration is not created, as the phase on its own is expected
// to succeed without it.
void writeInputs(const TempDir& dir) {
  dir.write("QUORVALE.CFG",
            dosLines({"Test Board", "Sys Op", "BULLETIN.ANS", "BULLETIN.BBS", "TRIBBS"}));
  dir.write("Quorvale.Dat", dosLines(kStore));
  dir.write("NewUsers.dat", dosLines(kNewUsers));
}

TEST(GeneralUsagePhase, WritesBothFilesOfTheMainBulletin) {
  // 28 counters, 2 dates, 24 speeds and 24 hours make 78 lines. A miscounted table would shift
  // every later value, so the test stops here rather than report confusing differences.
  ASSERT_EQ(kStore.size(), 78u);
  TempDir dir;
  writeInputs(dir);
  // Old content must be replaced, not appended to: a leftover line would upset both the check of
  // the first bytes and the line count below.
  dir.write("BULLETIN.ANS", "section of an earlier run\r\n");
  // The phase gets no directory as an argument, so its files are found through the current one.
  // Being declared after dir, this object is destroyed before it.
  ScopedCurrentDirectory inDir(dir.path());
  std::string console;
  // Capturing works through a pointer to this local string, so it has to be switched off again
  // before the string goes out of scope.
  console::captureInto(&console);
  runGeneralUsagePhase(context);
  console::captureInto(nullptr);

  EXPECT_EQ(console, "* Updating Bulletins *\n");
  const std::string ascii = dir.read("BULLETIN.BBS");
  EXPECT_EQ(ascii, expectedAscii());
  EXPECT_EQ(ascii.find('\x1b'), std::string::npos);
  EXPECT_EQ(dir.read("Quorvale.Dat"), dosLines(kStore));
  EXPECT_EQ(dir.read("NewUsers.dat"), dosLines(kNewUsers));

  // The ANSI twin shows the same text but for the end of the title page and
  // the right-hand hour captions, which stand one column further left.
  const std::string ansi = dir.read("BULLETIN.ANS");
  // The 14 bytes are 7 for the colour code, 5 for @CLS@ and 2 for CR LF.
  EXPECT_EQ(ansi.substr(0, 14), "\x1b[1;36m@CLS@\r\n");
  std::vector<std::string> visible = splitLines(withoutColourCodes(ansi));
  std::vector<std::string> asciiLines = splitLines(ascii);
  // Must hold before the indexing below, which assumes that both files have the same lines at the
  // same positions.
  ASSERT_EQ(visible.size(), asciiLines.size());
  EXPECT_EQ(visible[8], "@MORE@@MOREOFF@@CLS@");
  // Once a known difference has been checked, the ASCII line is copied over it, so that the
  // comparison at the end covers every other line without exceptions.
  visible[8] = asciiLines[8];
  const std::size_t firstHourRow = 55;
  ASSERT_EQ(asciiLines[firstHourRow].substr(15, 13), "12 AM -  1 AM");
  for (std::size_t i = firstHourRow; i < firstHourRow + 12; ++i) {
    const std::string& row = asciiLines[i];
    // Drops the space in column 38, takes the 19 columns that end with the right-hand caption, and
    // puts a space back after them. The caption thus moves left by one while its colon and count
    // stay in place.
    EXPECT_EQ(visible[i], row.substr(0, 38) + row.substr(39, 19) + " " + row.substr(58));
    visible[i] = row;
  }
  EXPECT_EQ(visible, asciiLines);
}

TEST(GeneralUsagePhase, FailureLeavesEarlierBulletinAndStoreAlone) {
  struct Case {
    const char* what;
    const char* removed;    // an input file taken away, or nullptr
    const char* ansiLine;   // configuration line 3
    const char* asciiLine;  // configuration line 4
    const char* named;      // the failure message names this
  };
  static const Case cases[] = {
      {"new-users file gone", "NewUsers.dat", "BULLETIN.ANS", "BULLETIN.BBS", "NewUsers.dat"},
      {"store gone", "Quorvale.Dat", "BULLETIN.ANS", "BULLETIN.BBS", "Quorvale.Dat"},
      {"ANSI file in a missing directory", nullptr, "NODIR\\BULLETIN.ANS", "BULLETIN.BBS",
       "NODIR/BULLETIN.ANS: cannot create"},
      {"ASCII line empty", nullptr, "BULLETIN.ANS", "", "line 4"},
  };
  // Each case gets a fresh directory with earlier bulletins in it. The last case matters most for
  // the order of work: the ANSI name is good and only the ASCII one is bad, yet neither file may
  // change.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeInputs(dir);
    dir.write("QUORVALE.CFG",
              dosLines({"Test Board", "Sys Op", c.ansiLine, c.asciiLine, "TRIBBS"}));
    dir.write("BULLETIN.ANS", "earlier\r\n");
    dir.write("BULLETIN.BBS", "earlier\r\n");
    if (c.removed != nullptr) std::remove(dir.file(c.removed).c_str());
    ScopedCurrentDirectory inDir(dir.path());
    std::string console;
    console::captureInto(&console);
    try {
      runGeneralUsagePhase(context);
      // Records the failure without leaving the test, so that the capture is still switched off
      // and the files are still compared.
      ADD_FAILURE() << "the phase reported success";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.exitCode, kFailureExitCode);
      // Only a part of the message is compared. In the missing-directory case it also shows that
      // the backslash of the configured path is reported as a slash.
      EXPECT_NE(std::string(failure.what()).find(c.named), std::string::npos) << failure.what();
    }
    console::captureInto(nullptr);
    EXPECT_EQ(dir.read("BULLETIN.ANS"), "earlier\r\n");
    EXPECT_EQ(dir.read("BULLETIN.BBS"), "earlier\r\n");
    // A case that removes an input may have removed the store itself, so there would be nothing to
    // compare.
    if (c.removed == nullptr) {
      EXPECT_EQ(dir.read("Quorvale.Dat"), dosLines(kStore));
    }
  }
}

TEST(GeneralUsagePhase, WholeRunBeginsTheMainBulletinWithTheSection) {
  TempDir dir;
  writeBoard(dir, "");
  dir.write("Quorvale.Dat", dosLines(kStore));
  dir.write("NewUsers.dat", dosLines(kNewUsers));
  // "/A" keeps the hand-written store, which a run without it would reset, and the empty log adds
  // no calls to it. The expected section therefore stays the same as for the phase alone.
  ProgramResult result = runProgram(dir.path(), {"/A", "/E1", "/E2", "/E3", "/E4", "/E5"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("* Updating Bulletins *\n"), std::string::npos);
  const std::string expected = expectedAscii();
  const std::string ascii = dir.read("BULLETIN.BBS");
  // Only the beginning is compared, as a whole run may add further sections after this one. If the
  // file is too short, substr returns what there is and the comparison fails normally.
  EXPECT_EQ(ascii.substr(0, expected.size()), expected);
  EXPECT_EQ(ascii.find('\x1b'), std::string::npos);
  EXPECT_EQ(dir.read("BULLETIN.ANS").substr(0, 14), "\x1b[1;36m@CLS@\r\n");
}

}  // namespace
}  // namespace quorvale::testing
