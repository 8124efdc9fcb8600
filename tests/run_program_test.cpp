// Whole-program tests of run control: banner and switches, configuration,
// the data reset, the end-of-run housekeeping and the GNU options.

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

// Turns off the five optional phases. "/A" is left out, so a run with this list resets the
// accumulated data, and the set-up, the log analysis, the general usage and the housekeeping still
// take place.
const std::vector<std::string> kAllPhasesOff = {"/E1", "/E2", "/E3", "/E4", "/E5"};

std::string initialStore() {
  std::vector<std::string> lines(28, "0");
  lines.push_back("");
  lines.push_back("");
  for (int i = 0; i < 48; ++i) lines.push_back("0");
  return dosLines(lines);
}

TEST(RunProgram, BannerLegendAndEchoOfTheSwitches) {
  const std::string k14(14, ' ');
  // Compared byte for byte with the program's output, so each blank and each spelling here has to
  // stay the same as what the program prints.
  const std::string legend =
      "\n" + std::string(24, ' ') + "Quorvale version 1.00\n" +
      "        Caller statistics and bulletins for TriBBS, native Linux edition\n\n\n" + k14 +
      "Parameters Supported In Quorvale version 1.00\n" + k14 +
      "/A      Appending Existing DATA\n" + k14 + "/E1     Exclude User Related Stats\n" + k14 +
      "/E2     Exclude Download Related Stats\n" + k14 + "/E3     Exclude Door Related Stats\n" +
      k14 + "/E4     Exclude Confernece Related Stats\n" + k14 +
      "/E5     Exclude Bulletin Related Stats\n" + "\n" + k14 + "Parameter(s) Selected.\n";
  struct Case {
    std::vector<std::string> args;
    std::string echo;
  };
  // A switch is echoed as it was typed, so "/e3" keeps its small letter although it works like
  // "/E3". "/L" has an echo line although the legend does not list it.
  const Case cases[] = {
      {{}, ""},
      {{"/A", "/E1", "/E5"},
       k14 + "/A     Appending to Existing DATA\n" + k14 + "/E1     Exclude Users Related Stats\n" +
           k14 + "/E5     Exclude Bulletin Related Stats\n"},
      {{"/e3"}, k14 + "/e3     Exclude Door Related Stats\n"},
      {{"/L"}, k14 + "/L     Include Sysop Local Sessions\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeBoard(dir, "");
    ProgramResult result = runProgram(dir.path(), c.args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Cutting the output to the length of legend plus echo leaves the rest of the run's messages
    // out of the comparison.
    EXPECT_EQ(result.out.substr(0, legend.size() + c.echo.size()), legend + c.echo);
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "escape sequence on a non-terminal";
  }
}

TEST(RunProgram, MissingConfigurationShowsExampleAndExitsOne) {
  TempDir dir;
  // Run without "/A", a program that got as far as the reset would empty this file. Its unchanged
  // content at the end shows that the missing configuration stopped the run first.
  dir.write("DAT1.pas", "kept\r\n");
  ProgramResult result = runProgram(dir.path(), {});
  EXPECT_EQ(result.exitCode, 1);
  // Other output may come before the notice, so the checks work on the part from here on. The
  // assertion has to come before the cut, because substr throws when given npos.
  std::size_t start = result.out.find("Quorvale.CFG NOT FOUND!\n");
  ASSERT_NE(start, std::string::npos) << result.out;
  std::string text = result.out.substr(start);
  const std::string head =
      "Quorvale.CFG NOT FOUND!\nExample CFG file... \n\nLine 1  -->  BBS Name\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find("\nLine 5  -->  Full PATH to TriBBS system files       (C:\\tribbs  ) \n"),
            std::string::npos);
  EXPECT_NE(text.find("\nLine 17 -->-= Time Spent in Top Doors =-\n"), std::string::npos);
  // The last line is 23 characters with its line feed. The subtraction cannot wrap around, since
  // the text starts with the 24 characters of the heading found above.
  EXPECT_EQ(text.substr(text.size() - 23), "Line 26 -->  Time Bank\n");
  EXPECT_EQ(dir.read("DAT1.pas"), "kept\r\n");
  EXPECT_FALSE(dir.exists("Quorvale.Dat"));
  // The message gives the directory with symbolic links resolved, so the expected path goes
  // through canonical too; a scratch directory reached through a link would otherwise differ.
  EXPECT_EQ(result.err, "quorvale: QUORVALE.CFG not found in " +
                            std::filesystem::canonical(dir.path()).string() + "\n");
}

TEST(RunProgram, ResetEmptiesTheAccumulatedDataButNotTheExclusionLists) {
  TempDir dir;
  writeBoard(dir, "");
  // The accumulated data and the exclusion lists get the same five numbers but different contents.
  // The number in each list's text also shows up a list that was swapped with another.
  for (int i = 1; i <= 5; ++i) {
    dir.write("DAT" + std::to_string(i) + ".pas", "old data\r\n");
    dir.write("Quorvale.D" + std::to_string(i), "excluded " + std::to_string(i) + "\r\n");
  }
  // As many lines as a fresh store has, but with a 7 on each, so any line the reset leaves alone
  // differs from the expected "0" or empty line.
  dir.write("Quorvale.Dat", dosLines(std::vector<std::string>(78, "7")));
  dir.write("NewUsers.dat", "                       JOHN DOE\r\n");
  ProgramResult result = runProgram(dir.path(), kAllPhasesOff);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The board's caller log is empty, so the analysis has nothing to add and the store must still
  // hold its starting values.
  EXPECT_EQ(dir.read("Quorvale.Dat"), initialStore());
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(dir.read("DAT" + std::to_string(i) + ".pas"), "") << i;
    EXPECT_EQ(dir.read("Quorvale.D" + std::to_string(i)), "excluded " + std::to_string(i) + "\r\n");
  }
  EXPECT_EQ(dir.read("NewUsers.dat"), "");
}

TEST(RunProgram, AppendKeepsTheData) {
  TempDir dir;
  writeBoard(dir, "");
  // Its two header lines whole: a file cut inside them is damaged.
  dir.write("DAT2.pas", "kept\r\nkept too\r\n");
  // Written in lower case on purpose of coverage: "/a" has to keep the data just as "/A" does,
  // because a switch that was not recognised would lead to a reset or a refusal.
  ProgramResult result = runProgram(dir.path(), {"/a", "/E1", "/E2", "/E3", "/E4", "/E5"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(dir.read("DAT2.pas"), "kept\r\nkept too\r\n");
}

TEST(RunProgram, HandOverAppendsTheAnalysedLogOnce) {
  TempDir dir;
  const std::string longLine(300, 'L');
  // Line ends of every kind, a long line and a Ctrl-Z that ends the copy.
  const std::string analysed = "first\r\nsecond\n" + longLine +
                               "\rlast\x1a"
                               "after\r\n";
  // What the copy makes of it: the lone LF after "second" and the lone CR after the long line both
  // become CR LF, the 300 characters are cut to 255, and "last" gets a line end although the
  // Ctrl-Z follows it directly. The Ctrl-Z and the text behind it are not copied.
  const std::string copied = "first\r\nsecond\r\n" + longLine.substr(0, 255) + "\r\nlast\r\n";
  writeBoard(dir, analysed);
  // The main log ends in a Ctrl-Z of its own. The new lines must take its place, since text
  // appended behind it would lie after the end-of-file mark.
  dir.write("TRIBBS/CALLERS.LOG", "old main log\r\n\x1a");
  // The second run counts the same log again only because it is asked to,
  // and hands nothing over again.
  const std::vector<std::string> runs[] = {{"/A", "/E1", "/E2", "/E3", "/E4", "/E5"},
                                           {"/A", "/E1", "/E2", "/E3", "/E4", "/E5", "--recount"}};
  // Both runs use the same directory, so the second one meets the records and logs that the first
  // left behind.
  for (const std::vector<std::string>& args : runs) {
    ProgramResult result = runProgram(dir.path(), args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  // One copy after two runs, with the old Ctrl-Z gone from between the old text and the new.
  EXPECT_EQ(dir.read("TRIBBS/CALLERS.LOG"), "old main log\r\n" + copied);
  // Without --rotate the analysed log keeps its bytes, including the part after the Ctrl-Z.
  EXPECT_EQ(dir.read("TRIBBS/MWORK/CALLERS.LOG"), analysed);
}

TEST(RunProgram, MissingCallerLogsAreCreated) {
  TempDir dir;
  writeBoard(dir, "");
  // The board comes with a caller log, so it has to be taken away before the run can show that it
  // creates one.
  std::remove(dir.file("TRIBBS/MWORK/CALLERS.LOG").c_str());
  ProgramResult result = runProgram(dir.path(), kAllPhasesOff);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(dir.exists("TRIBBS/MWORK/Callers.log"));
  EXPECT_TRUE(dir.exists("TRIBBS/Callers.log"));
}

TEST(RunProgram, NoWorkFileOutlivesTheRunAndDataFilesAreHidden) {
  const char* work[] = {"Up30.pas",   "Down30.pas", "Door30.pas", "Mess30.pas", "Page30.pas",
                        "Bull30.pas", "Ques30.pas", "Call30.pas", "Time30.pas", "Hang30.pas",
                        "Tem1.pas",   "Tem2.pas",   "Tem3.pas",   "Tem4.pas",   "Tem5.pas"};
  TempDir dir;
  writeBoard(dir, "");
  for (const char* name : work) dir.write(name, "left over\r\n");
  // The same DOS name in a second spelling. On a case-sensitive file system both files are there
  // when the run starts, and the run still has to succeed and remove Up30.pas.
  dir.write("up30.PAS", "other spelling\r\n");
  ProgramResult result = runProgram(dir.path(), kAllPhasesOff);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const char* name : work) EXPECT_FALSE(dir.exists(name)) << name;
  // getxattr does not terminate what it reads. With 16 zeroed bytes and at most 15 filled, the
  // last one stays zero and the buffer can be compared as a C string.
  char value[16] = {};
  ssize_t n = getxattr(dir.file("DAT1.pas").c_str(), "user.DOSATTRIB", value, sizeof value - 1);
  // The skip returns from the test, so it stands after the checks on the work files, which do not
  // depend on extended attributes, and before both checks that do.
  if (n < 0) GTEST_SKIP() << "no user extended attributes here";
  // The attribute holds the DOS attribute bits as hexadecimal text; 0x2 is the hidden bit.
  EXPECT_STREQ(value, "0x2");
  // The run record is hidden like the data files.
  char record[16] = {};
  // The result needs no test of its own: if the call fails, the buffer stays empty and the
  // comparison below fails.
  getxattr(dir.file("Quorvale.Run").c_str(), "user.DOSATTRIB", record, sizeof record - 1);
  EXPECT_STREQ(record, "0x2");
}

TEST(RunProgram, FailuresStopWithAMessageAndExitTwo) {
  struct Case {
    const char* what;
    std::vector<std::string> config;
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {"unmapped drive",
       {"B", "S", "BULLETIN.ANS", "BULLETIN.BBS", "C:\\TRIBBS"},
       {},
       "--drive C:="},
      {"missing TriBBS directory",
       {"B", "S", "BULLETIN.ANS", "BULLETIN.BBS", "NOSUCHDIR"},
       {},
       "NOSUCHDIR/Mwork: directory not found"},
      {"empty main bulletin line", {"B", "S", "", "BULLETIN.BBS", "TRIBBS"}, {}, "line 3"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeBoard(dir, "");
    dir.write("QUORVALE.CFG", dosLines(c.config));
    ProgramResult result = runProgram(dir.path(), c.args);
    EXPECT_EQ(result.exitCode, 2) << c.what;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
    EXPECT_EQ(result.err.back(), '\n');
    // The first line feed must also be the last character, which makes the message exactly one
    // line.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  }
}

TEST(RunProgram, DriveMapReachesTheTriBBSDirectory) {
  TempDir dir;
  writeBoard(dir, "line\r\n");
  // The configuration says "tribbs" while the directory on disk is TRIBBS, and the option below
  // says "c:" for "C:". Both the drive letter and the path therefore have to be matched without
  // regard to case.
  dir.write("QUORVALE.CFG", dosLines({"B", "S", "BULLETIN.ANS", "BULLETIN.BBS", "C:\\tribbs"}));
  ProgramResult result = runProgram(
      dir.path(), {"/A", "/E1", "/E2", "/E3", "/E4", "/E5", "--drive", "c:=" + dir.path()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The line can only get into this log through the mapped directory, so its presence shows that
  // the run both read and wrote there.
  EXPECT_EQ(dir.read("TRIBBS/Callers.log"), "line\r\n");
}

// Arguments that ask for a text, and arguments that cannot be used, never
// start a run: no file of the board changes.
TEST(RunProgram, HelpVersionAndUnknownOptionsTouchNoFile) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string outStart;
    std::string err;
  };
  const std::string tryHelp = "Try 'quorvale --help' for more information.\n";
  // A request for help or the version wins over a switch such as "/A" before it. Short options are
  // read letter by letter, so "-E3" is refused at its first letter and the message names "-E", not
  // the whole argument.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: quorvale ", ""},
      {{"-h"}, 0, "Usage: quorvale ", ""},
      {{"-?"}, 0, "Usage: quorvale ", ""},
      {{"/?"}, 0, "Usage: quorvale ", ""},
      {{"/A", "--version"}, 0, "quorvale 1.1.0\n", ""},
      {{"-V"}, 0, "quorvale 1.1.0\n", ""},
      {{"--bogus"}, 2, "", "quorvale: unknown option '--bogus'\n" + tryHelp},
      {{"/A", "-E3"}, 2, "", "quorvale: unknown option '-E'\n" + tryHelp},
      {{"/A", "--drive"}, 2, "", "quorvale: option '--drive' requires an argument\n" + tryHelp},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeBoard(dir, "");
    dir.write("DAT1.pas", "precious\r\n");
    ProgramResult result = runProgram(dir.path(), c.args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out.substr(0, c.outStart.size()), c.outStart);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(dir.read("DAT1.pas"), "precious\r\n");
    // A run that resets the data writes this file, so its absence is a second sign, besides the
    // untouched DAT1.pas, that none was started.
    EXPECT_FALSE(dir.exists("Quorvale.Dat"));
  }
}

// A mistyped switch stops the command line before anything is touched:
// run, it would have been a night without "/A", resetting every total.
TEST(RunProgram, UnknownSwitchesTouchNoFile) {
  const std::string hint =
      "Switches: /A /L /E1 /E2 /E3 /E4 /E5 (upper or lower case). Try 'quorvale --help' for "
      "more information.\n";
  // The arguments, and the one refused.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"/A/E1"}, "/A/E1"},
      {{"/AE1"}, "/AE1"},
      {{"\\A"}, "\\A"},
      {{"A"}, "A"},
      {{"/A:"}, "/A:"},
      {{"/A "}, "/A "},
      {{"/Ee3"}, "/Ee3"},
      {{"/E6"}, "/E6"},
      {{""}, ""},
      {{"/A", "/e1x"}, "/e1x"},
      {{"--", "-q"}, "-q"},
      {{"--check", "/A", "x"}, "x"},
      {{"--quiet", "--color", "never", "/A"}, "never"},
  };
  TempDir dir;
  writeBoard(dir, logOfCallers(3));
  // A complete run first, so that the board holds totals, bulletins and logs that a wrongly
  // started run would change.
  ASSERT_EQ(runProgram(dir.path(), {}).exitCode, 0);
  // One snapshot serves all the cases: since none of them may change a file, each starts from the
  // same state.
  const FileSnapshot before = snapshotFiles(dir);
  for (const auto& [args, typed] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    ProgramResult result = runProgram(dir.path(), args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "quorvale: unknown switch '" + typed + "'\n" + hint);
    EXPECT_TRUE(snapshotFiles(dir) == before);
  }
}

// -C runs in another directory; --quiet writes nothing on standard output
// and leaves the files exactly as a run without it does.
TEST(RunProgram, DirectoryAndQuiet) {
  TempDir loud;
  TempDir quiet;
  const std::string separator(40, '*');
  const std::string log =
      dosLines({"TriBBS caller log", separator,
                "JOHN DOE logged on at 01-01-95 10:00 at 2400 baud on Node 1.",
                "Read Bulletin No. 1.", "JOHN DOE logged off at 01-01-95 10:05.", separator});
  writeBoard(loud, log);
  writeBoard(quiet, log);
  ProgramResult plain = runProgram(loud.path(), {});
  // Started in "/", so -C alone can lead the program to the board.
  ProgramResult silent = runProgram("/", {"-q", "-C", quiet.path()});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  ASSERT_EQ(silent.exitCode, 0) << silent.err;
  EXPECT_NE(plain.out, "");
  EXPECT_EQ(silent.out, "");
  EXPECT_EQ(silent.err, "");
  for (const char* file : {"Quorvale.Dat", "BULLETIN.ANS", "BULLETIN.BBS", "DAT1.pas",
                           "TRIBBS/Callers.log", "TRIBBS/LastCall.pas"}) {
    // Checked before the comparison, because two files that are both empty or missing could
    // otherwise pass as equal.
    EXPECT_NE(loud.read(file), "") << file;
    EXPECT_EQ(quiet.read(file), loud.read(file)) << file;
  }
  ProgramResult missing = runProgram(loud.path(), {"-C", loud.file("nowhere")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, "quorvale: " + loud.file("nowhere") +
                             ": cannot change to the directory: No such file or directory\n");
}

// A quiet run that ends with exit 1 shows nothing on standard output, but
// its one line on standard error still says what was missing.
TEST(RunProgram, QuietRunsStillSayWhatEndedThem) {
  TempDir empty;
  // No board is written here, so the run ends at the missing configuration, with exit 1 and not
  // the 2 of other failures.
  ProgramResult noConfig = runProgram("/", {"--quiet", "-C", empty.path()});
  EXPECT_EQ(noConfig.exitCode, 1);
  EXPECT_EQ(noConfig.out, "");
  EXPECT_EQ(noConfig.err, "quorvale: QUORVALE.CFG not found in " +
                              std::filesystem::canonical(empty.path()).string() + "\n");
  TempDir board;
  writeBoard(board, "");
  std::filesystem::remove(board.file("TRIBBS/NWORK/BULLETIN.MNU"));
  ProgramResult noMenu = runProgram(board.path(), {"-q"});
  EXPECT_EQ(noMenu.exitCode, 1);
  EXPECT_EQ(noMenu.out, "");
  // The directories appear as they are spelled on disk, NWORK here and nwork in the test of
  // relative drive directories, while the missing file appears under the program's own spelling.
  EXPECT_EQ(noMenu.err,
            "quorvale: TRIBBS/NWORK/bulletin.mnu: bulletin menu not found (configuration line 5 "
            "names the TriBBS directory \"TRIBBS\")\n");
}

// The bytes of a file of the source tree; empty when missing.
std::string sourceFile(const std::string& relative) {
  // Binary mode keeps the CR LF ends that the DOS files need. A file that cannot be opened yields
  // an empty string and no error, so a test that depends on the content has to check for ""
  // itself.
  std::ifstream in(std::string(QUORVALE_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The example configuration that `make install` ships, on a DOSBox tree
// whose names are in other cases than its C:\ paths, with the demo board's
// second night as the caller log: -C and --drive are all the set-up needs.
TEST(RunProgram, InstalledExampleConfigurationRunsOnADosBoxTree) {
  TempDir dir;
  std::string config = sourceFile("doc/examples/QUORVALE.CFG");
  std::string night = sourceFile("examples/demo-night2/CALLERS.LOG");
  // Without these checks a moved example file would surface later as a puzzling failure of the
  // run.
  ASSERT_NE(config, "");
  ASSERT_NE(night, "");
  dir.write("data/QUORVALE.CFG", config);
  dir.write("c/tribbs/Mwork/callers.log", night);
  dir.write("c/tribbs/nwork/Bulletin.mnu", dosLines({"Menu", "Rules,RULES", "News"}));
  dir.makeDirectory("c/tribbs/Display");
  ProgramResult result =
      runProgram("/", {"-C", dir.file("data"), "--drive", "C:=" + dir.file("c"), "--quiet"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  // The copy equals the source only while the demo log has CR LF ends, lines of at most 255
  // characters and no Ctrl-Z, because the hand-over would change anything else.
  EXPECT_EQ(dir.read("c/tribbs/Callers.log"), night);
  EXPECT_EQ(dir.read("c/tribbs/Mwork/callers.log"), night);
  std::string bulletin = dir.read("c/tribbs/Display/BULLET1.BBS");
  for (const char* text : {"Sam Sysop", "PAULA QUINN", "Dragonfire Quest", "TriBBS Mail Door"}) {
    EXPECT_NE(bulletin.find(text), std::string::npos) << text;
  }
  EXPECT_NE(dir.read("c/tribbs/Display/BULLET1.ANS"), "");
  for (const char* list :
       {"TOPUP", "TOPDOWN", "TOPDOOR", "TOPCALL", "TOPFILES", "TOPDOORS", "TOPBULLS"}) {
    EXPECT_TRUE(dir.exists("c/tribbs/Display/" + std::string(list) + ".ANS")) << list;
    EXPECT_TRUE(dir.exists("c/tribbs/Display/" + std::string(list) + ".BBS")) << list;
  }
  for (const char* file : {"Quorvale.Dat", "DAT1.pas", "DAT5.pas", "NewUsers.dat", "Quorvale.D1"}) {
    EXPECT_TRUE(dir.exists("data/" + std::string(file))) << file;
  }
}

// The example configuration and tree of the test above under dir/srv: the
// data directory srv/bbs/quorvale, DOSBox's drive C: in srv/dosbox/c.
void writeExampleBoard(const TempDir& dir) {
  // The two trees share srv/ as their parent, so "../../dosbox/c" leads from the data directory to
  // drive C:, which the test of relative drive directories relies on.
  dir.write("srv/bbs/quorvale/QUORVALE.CFG", sourceFile("doc/examples/QUORVALE.CFG"));
  dir.write("srv/dosbox/c/TRIBBS/Mwork/Callers.log",
            sourceFile("examples/demo-night2/CALLERS.LOG"));
  dir.write("srv/dosbox/c/TRIBBS/nwork/bulletin.mnu", dosLines({"Menu", "Rules,RULES", "News"}));
  dir.makeDirectory("srv/dosbox/c/TRIBBS/DISPLAY");
}

// Every example of --help, run as written in that order, with /srv/ standing
// for the scratch directory's srv/: each succeeds and writes what it says.
TEST(RunProgram, HelpExamplesRunAsWrittenOnTheExampleConfiguration) {
  TempDir dir;
  writeExampleBoard(dir);
  // The examples are taken from the program's own help text, so one added there is run here
  // without a change to this test.
  std::string help = runProgram(dir.path(), {"--help"}).out;
  std::istringstream lines(help);
  std::vector<std::vector<std::string>> examples;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  quorvale ")) continue;
    // The prefix "  quorvale " is 11 characters, two blanks, eight letters and a blank; what is
    // left are the arguments. They are split at blanks with no shell quoting, so an example that
    // needs quotes would not be run as a shell would run it.
    std::istringstream words(line.substr(11));
    std::vector<std::string> args;
    for (std::string word; words >> word;) {
      // The path may stand inside a word, as in "C:=/srv/...", so it is searched for and not just
      // expected at the start. The first "/srv/" of a word is replaced.
      std::size_t at = word.find("/srv/");
      if (at != std::string::npos) word.replace(at, 5, dir.file("srv/"));
      args.push_back(word);
    }
    examples.push_back(args);
  }
  // Guards against a changed help layout: with no line matching the prefix, the loop below would
  // run nothing and still pass.
  ASSERT_GE(examples.size(), 7u) << help;
  // The order matters because all the examples share one board and later ones find the files that
  // earlier ones wrote. A failed example does not end the loop, so each one gets reported.
  for (const std::vector<std::string>& args : examples) {
    std::string shown;
    for (const std::string& arg : args) shown += " " + arg;
    ProgramResult result = runProgram(dir.path(), args);
    EXPECT_EQ(result.exitCode, 0) << shown << "\n" << result.err;
  }
  EXPECT_TRUE(dir.exists("srv/bbs/quorvale/DAT1.pas"));
  EXPECT_TRUE(dir.exists("srv/bbs/quorvale/t.json"));
  EXPECT_TRUE(dir.exists("srv/bbs/totals.json"));
  EXPECT_TRUE(dir.exists("srv/bbs/www/index.html"));
  EXPECT_TRUE(dir.exists("srv/bbs/quorvale/www/index.html"));
  EXPECT_EQ(dir.read("srv/dosbox/c/TRIBBS/Mwork/Callers.log"), "") << "--rotate emptied it";
}

// A relative --drive directory is taken in the -C directory, and messages
// name the absolute directory.
TEST(RunProgram, RelativeDriveDirectoryIsTakenInTheDataDirectory) {
  TempDir dir;
  writeExampleBoard(dir);
  std::string data = dir.file("srv/bbs/quorvale");
  // Started in "/", where "../../dosbox" would lead to /dosbox, so the run works only if the path
  // is taken from the -C directory. The "./" and the closing slash must not matter either.
  ProgramResult ran = runProgram("/", {"-C", data, "--drive", "C:=../../dosbox/./c/", "-q"});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_TRUE(dir.exists("srv/dosbox/c/TRIBBS/DISPLAY/BULLET1.ANS"));
  // The bulletin menu missing: the message names it under the absolute directory.
  std::filesystem::remove(dir.file("srv/dosbox/c/TRIBBS/nwork/bulletin.mnu"));
  ProgramResult missing =
      runProgram("/", {"-C", data, "--drive", "C:=../../dosbox/c", "--check", "-q", "/A"});
  // With --check the missing menu gives exit 2, while a real run ends with exit 1 for the same
  // cause.
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, "quorvale: " + dir.file("srv/dosbox/c/TRIBBS/nwork/bulletin.mnu") +
                             ": bulletin menu not found (configuration line 5 names the TriBBS "
                             "directory \"C:\\TRIBBS\")\n");
}

// The steps that --timings reports on standard error, with their seconds
// checked for form: "  " + name padded to 22 + seconds in 10 with 3 decimals.
std::vector<std::string> reportedSteps(const std::string& err) {
  const std::string heading = "Wall time of each step of the run, in seconds:\n";
  EXPECT_EQ(err.substr(0, heading.size()), heading);
  std::vector<std::string> names;
  std::size_t at = heading.size();
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "unterminated line: " << err.substr(at);
      break;
    }
    std::string line = err.substr(at, end - at);
    // Moved on before the line is examined, so the continue below goes to the next line and cannot
    // loop on a bad one.
    at = end + 1;
    // 34 is 2 blanks, 22 for the name and 10 for the seconds.
    if (line.size() != 34 || line.substr(0, 2) != "  ") {
      ADD_FAILURE() << "bad line: \"" << line << "\"";
      continue;
    }
    std::string name = line.substr(2, 22);
    // Only the padding at the end goes; leading blanks stay, because they mark the phases run side
    // by side, as in "  downloads". For a name of blanks alone, npos + 1 is 0 and the whole string
    // is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    std::string seconds = line.substr(24);
    seconds.erase(0, seconds.find_first_not_of(' '));
    // The shortest valid form is "0.000", five characters with the point fourth from the end; in
    // "12.345" that is index 2. The length is tested first so that the index cannot fall below
    // zero.
    bool decimal = seconds.size() >= 5 && seconds[seconds.size() - 4] == '.' &&
                   seconds.find_first_not_of("0123456789.") == std::string::npos;
    EXPECT_TRUE(decimal) << "seconds of " << name << ": \"" << seconds << "\"";
    names.push_back(name);
  }
  return names;
}

TEST(RunProgram, TimingsNameEveryPhaseThatRanAndChangeNothingElse) {
  // One call with something for each optional phase: a download, a door, a message and a bulletin,
  // between a logon and a logoff.
  const std::string log = dosLines({
      "Log start",
      "****************************************",
      "JOHN DOE logged on at 01-15-95 13:45 at 2400 baud on Node 1.",
      "Downloaded file: FILE.ZIP.",
      "Executed door: LORD at 13:50.",
      "Returned from door at 14:00.",
      "Entered message 1 in Main Board.",
      "Read Bulletin No. 1.",
      "JOHN DOE logged off at 01-15-95 14:05.",
      "****************************************",
  });
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> steps;
  };
  // The number of jobs is fixed in each case because it decides the form of the list: one job
  // gives plain names in running order, two give the indented group. Each /E switch drops its own
  // step, as "/E1" does "user statistics", and the other steps stay.
  const Case cases[] = {
      {{"--jobs=1"},
       {"set-up", "caller-log analysis", "general usage", "user statistics", "downloads", "doors",
        "conferences", "bulletins read", "clean-up", "housekeeping", "whole run"}},
      {{"-j", "1", "/E1", "/e3", "/E5"},
       {"set-up", "caller-log analysis", "general usage", "downloads", "conferences", "clean-up",
        "housekeeping", "whole run"}},
      {{"--jobs=1", "/A", "/e2", "/E4"},
       {"set-up", "caller-log analysis", "general usage", "user statistics", "doors",
        "bulletins read", "clean-up", "housekeeping", "whole run"}},
      {{"--jobs=1", "/E1", "/E2", "/E3", "/E4", "/E5"},
       {"set-up", "caller-log analysis", "general usage", "clean-up", "housekeeping", "whole run"}},
      // Side by side, the phases after the analysis are listed with their
      // own times, indented, and counted once, together.
      {{"--jobs=2", "/E3"},
       {"set-up", "caller-log analysis", "  general usage", "  user statistics", "  downloads",
        "  conferences", "  bulletins read", "  clean-up", "phases side by side", "housekeeping",
        "whole run"}},
  };
  for (const Case& c : cases) {
    TempDir timed;
    TempDir plain;
    writeBoard(timed, log);
    writeBoard(plain, log);
    // Both boards get the same switches and the same log, so --timings is the one difference
    // between the two runs.
    std::vector<std::string> timedArgs = c.args;
    timedArgs.push_back("--timings");
    ProgramResult withTimings = runProgram(timed.path(), timedArgs);
    ProgramResult without = runProgram(plain.path(), c.args);
    ASSERT_EQ(withTimings.exitCode, 0) << withTimings.err;
    ASSERT_EQ(without.exitCode, 0) << without.err;
    // The seconds change from run to run, so the names and their order are compared here, and the
    // helper checks just the form of the numbers.
    EXPECT_EQ(reportedSteps(withTimings.err), c.steps) << withTimings.err;
    EXPECT_EQ(without.err, "");
    EXPECT_EQ(withTimings.out, without.out);
    for (const char* file : {"BULLETIN.ANS", "BULLETIN.BBS", "Quorvale.Dat", "DAT1.pas", "DAT3.pas",
                             "TRIBBS/Callers.log"}) {
      EXPECT_EQ(timed.read(file), plain.read(file)) << file;
    }
  }
}

}  // namespace
}  // namespace quorvale::testing
