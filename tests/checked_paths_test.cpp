// Whole-program tests of the paths the board check refuses before a run
// changes anything: inputs that are not regular files, and the folders a
// run's options need writable. Each accident gives its exit code and one
// line on standard error, and leaves every file of the board (bytes, mode,
// group, DOS attribute) as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

// A board after its first night, with the second night's log waiting.
void writeBoardAfterANight(const TempDir& dir) {
  writeBoard(dir, logOfNewCallers(4));
  ProgramResult first = runProgram(dir.path(), {});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  writeBoard(dir, logOfNewCallers(2));
}

// What takes the place of a file of the board.
enum class Replacement { kFifo, kLinkToDevice, kDirectory };

void replaceBy(const TempDir& dir, const std::string& relative, Replacement replacement) {
  std::string path = dir.file(relative);
  std::filesystem::remove_all(path);
  switch (replacement) {
    case Replacement::kFifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
      break;
    case Replacement::kLinkToDevice:
      ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0) << path;
      break;
    case Replacement::kDirectory:
      std::filesystem::create_directory(path);
      break;
  }
}

// An input that is not a regular file is named at once, for a run and for
// --check alike: neither opens it, so neither waits for a FIFO's writer or
// reads a device for ever.
TEST(CheckedInputs, WhatIsNotARegularFileIsRefusedUnread) {
  struct Accident {
    const char* file;  // relative to the board
    Replacement replacement;
    std::string message;  // standard error after "quorvale: "
  };
  const Accident accidents[] = {
      {"TRIBBS/MWORK/CALLERS.LOG", Replacement::kFifo,
       "TRIBBS/MWORK/CALLERS.LOG: is a FIFO, not a regular file (configuration line 5 names "
       "\"TRIBBS\\Mwork\\Callers.log\", the analysed caller log)"},
      {"TRIBBS/MWORK/CALLERS.LOG", Replacement::kLinkToDevice,
       "TRIBBS/MWORK/CALLERS.LOG: is a device, not a regular file (configuration line 5 names "
       "\"TRIBBS\\Mwork\\Callers.log\", the analysed caller log)"},
      {"TRIBBS/MWORK/CALLERS.LOG", Replacement::kDirectory,
       "TRIBBS/MWORK/CALLERS.LOG: is a directory, not a file (configuration line 5 names "
       "\"TRIBBS\\Mwork\\Callers.log\", the analysed caller log)"},
      {"TRIBBS/Callers.log", Replacement::kFifo,
       "TRIBBS/Callers.log: is a FIFO, not a regular file (configuration line 5 names "
       "\"TRIBBS\\Callers.log\", the main caller log)"},
      {"TRIBBS/NWORK/BULLETIN.MNU", Replacement::kFifo,
       "TRIBBS/NWORK/BULLETIN.MNU: is a FIFO, not a regular file (configuration line 5 names "
       "\"TRIBBS\\nwork\\bulletin.mnu\", the bulletin menu)"},
      {"DAT1.pas", Replacement::kFifo,
       "DAT1.pas: is a FIFO, not a regular file (a file of the board's data directory)"},
      {"Quorvale.Dat", Replacement::kLinkToDevice,
       "Quorvale.Dat: is a device, not a regular file (a file of the board's data directory)"},
      {"Quorvale.D1", Replacement::kDirectory,
       "Quorvale.D1: is a directory, not a file (a file of the board's data directory)"},
      {"QUORVALE.CFG", Replacement::kFifo, "QUORVALE.CFG: is a FIFO, not a regular file"},
  };
  for (const Accident& a : accidents) {
    for (const char* request : {"/A", "--check"}) {
      SCOPED_TRACE(std::string(a.file) + " " + std::to_string(static_cast<int>(a.replacement)) +
                   ", " + request);
      TempDir dir;
      writeBoardAfterANight(dir);
      dir.write("Quorvale.D1", "");
      replaceBy(dir, a.file, a.replacement);
      FileSnapshot before = snapshotWithModes(dir);
      ProgramResult result = runProgram(dir.path(), {"-q", request});
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(result.err, "quorvale: " + a.message + "\n");
      EXPECT_EQ(snapshotWithModes(dir), before);
    }
  }
}

// --rotate replaces the analysed log in its Mwork folder: a folder the
// run may not write is named by the check, as the other folders are,
// rather than after the commit, every night.
TEST(CheckedInputs, RotateNeedsTheMworkFolderWritable) {
  bool root = ::geteuid() == 0;
  TempDir dir;
  writeBoardAfterANight(dir);
  constexpr unsigned kOtherUser = 65534;  // root may write anyway: the runs are nobody's
  if (root) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
      ASSERT_EQ(::lchown(entry.path().c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chown(dir.path().c_str(), kOtherUser, kOtherUser), 0);
  }
  ::chmod(dir.file("TRIBBS/MWORK").c_str(), 0555);
  auto run = [&](const std::vector<std::string>& args) {
    return root ? runProgramAs({kOtherUser, kOtherUser, {}}, dir.path(), args)
                : runProgram(dir.path(), args);
  };
  const std::string refused =
      "quorvale: TRIBBS/MWORK: directory not writable (configuration line 5 names "
      "\"TRIBBS\\Mwork\", the folder from whose caller log --rotate removes the counted lines)\n";
  struct Request {
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  };
  const Request requests[] = {
      {{"-q", "--check", "--rotate", "/A"}, 2, refused},
      {{"-q", "--rotate", "/A"}, 2, refused},
      {{"-q", "--check", "/A"}, 0, ""},
  };
  for (const Request& r : requests) {
    SCOPED_TRACE(r.args[1] + " " + r.args[2]);
    FileSnapshot before = snapshotWithModes(dir);
    ProgramResult result = run(r.args);
    EXPECT_EQ(result.exitCode, r.exitCode);
    EXPECT_EQ(result.err, r.err);
    EXPECT_EQ(snapshotWithModes(dir), before);
  }
  // With the folder writable again the same run rotates.
  ::chmod(dir.file("TRIBBS/MWORK").c_str(), 0755);
  ProgramResult result = run({"-q", "--rotate", "/A"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

// The text with every "<dir>" replaced by `dir`.
std::string inDirectory(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("<dir>")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n') + 1);
}

// A configured output is checked like an input: one that is another file
// of the board (by its spelling, by the case-insensitive lookup or through
// a link), one that another line names too, or one the file system cannot
// hold, stops the run and --check before anything changes.
TEST(CheckedOutputs, AConfiguredOutputIsNeverAnotherFileOfTheBoard) {
  struct Accident {
    const char* what;
    int line;
    std::string text;     // the line's new text
    std::string message;  // standard error after "quorvale: "; "<dir>": the board
  };
  const std::string longName(252, 'L');
  const Accident accidents[] = {
      {"line 4 names the main caller log", 4, "TRIBBS\\Callers.log",
       "TRIBBS/Callers.log: configuration line 4 names \"TRIBBS\\Callers.log\" as the ASCII file "
       "of the main bulletin, but it is also the main caller log (configuration line 5 names "
       "\"TRIBBS\\Callers.log\")"},
      {"line 3 names the analysed log", 3, "tribbs\\mwork\\callers.log",
       "TRIBBS/MWORK/CALLERS.LOG: configuration line 3 names \"tribbs\\mwork\\callers.log\" as "
       "the ANSI file of the main bulletin, but it is also the analysed caller log (configuration "
       "line 5 names \"TRIBBS\\Mwork\\Callers.log\")"},
      {"line 4 names the menu", 4, "TRIBBS\\NWORK\\BULLETIN.MNU",
       "TRIBBS/NWORK/BULLETIN.MNU: configuration line 4 names \"TRIBBS\\NWORK\\BULLETIN.MNU\" as "
       "the ASCII file of the main bulletin, but it is also the bulletin menu (configuration line "
       "5 names \"TRIBBS\\nwork\\bulletin.mnu\")"},
      {"line 4 names an exclusion list", 4, "Quorvale.D1",
       "Quorvale.D1: configuration line 4 names \"Quorvale.D1\" as the ASCII file of the main "
       "bulletin, but it is also a file of the board's data directory (\"Quorvale.D1\")"},
      {"line 4 names the totals", 4, "quorvale.dat",
       "Quorvale.Dat: configuration line 4 names \"quorvale.dat\" as the ASCII file of the main "
       "bulletin, but it is also a file of the board's data directory (\"Quorvale.Dat\")"},
      {"line 3 names the file of line 4 in other letters", 3, "bulletin.bbs",
       "BULLETIN.BBS: configuration line 4 names \"BULLETIN.BBS\" as the ASCII file of the main "
       "bulletin, but it is also the ANSI file of the main bulletin (configuration line 3 names "
       "\"bulletin.bbs\")"},
      {"line 6 names a link to the main bulletin", 6, "SAME",
       "SAME.ANS: configuration line 6 names \"SAME.ANS\" as the list bulletin of \"-= Top "
       "Uploader(s) =-\", but it is also the ANSI file of the main bulletin (configuration line 3 "
       "names \"BULLETIN.ANS\")"},
      {"a NUL in line 3", 3, std::string("TOP\0UP.ANS", 10),
       "QUORVALE.CFG: line 3 holds a NUL byte, which no file name can hold"},
      {"a name longer than the file system takes", 6, longName,
       longName +
           ".ANS: a name of 256 bytes, longer than the file system takes (255) "
           "(configuration line 6 names \"" +
           longName + ".ANS\", the list bulletin of \"-= Top Uploader(s) =-\")"},
      {"a .. that leaves drive C:", 3, "C:\\..\\BULLETIN.ANS",
       "path \"C:\\..\\BULLETIN.ANS\" leaves the directory of drive C: (<dir>/TRIBBS) by "
       "\"..\" (configuration line 3)"},
  };
  for (const Accident& a : accidents) {
    for (const char* request : {"/A", "--check"}) {
      SCOPED_TRACE(std::string(a.what) + ", " + request);
      TempDir dir;
      writeBoardAfterANight(dir);
      ASSERT_EQ(::symlink("BULLETIN.ANS", dir.file("SAME.ANS").c_str()), 0);
      std::vector<std::string> config = {"Test Board", "Sys Op", "BULLETIN.ANS", "BULLETIN.BBS",
                                         "TRIBBS"};
      config.resize(20);
      config[static_cast<std::size_t>(a.line - 1)] = a.text;
      dir.write("QUORVALE.CFG", dosLines(config));
      FileSnapshot before = snapshotWithModes(dir);
      ProgramResult result =
          runProgram(dir.path(), {"-q", "--drive", "C:=" + dir.file("TRIBBS"), request});
      EXPECT_EQ(result.exitCode, 2);
      // --check names every problem; the first is the run's.
      EXPECT_EQ(firstLine(result.err), "quorvale: " + inDirectory(a.message, dir.path()) + "\n");
      EXPECT_EQ(snapshotWithModes(dir), before);
    }
  }
}

// An export path is refused, by a run, by --check and by --no-run alike,
// when it names a file of the board, lies inside the --html directory
// (which the export replaces as a whole), or is not a regular file.
TEST(CheckedOutputs, AnExportIsNeverAFileOfTheBoard) {
  struct Accident {
    std::vector<std::string> options;
    std::string message;  // standard error after "quorvale: "
  };
  const Accident accidents[] = {
      {{"--json", "Quorvale.Dat"},
       "Quorvale.Dat: --json names a file of the board: a file of the board's data directory "
       "(\"Quorvale.Dat\")"},
      {{"--json", "TRIBBS/Callers.log"},
       "TRIBBS/Callers.log: --json names a file of the board: the main caller log (configuration "
       "line 5 names \"TRIBBS\\Callers.log\")"},
      {{"--unrecognised", "LOG.LNK"},
       "LOG.LNK: --unrecognised names a file of the board: the analysed caller log "
       "(configuration line 5 names \"TRIBBS\\Mwork\\Callers.log\")"},
      {{"--json", "site/totals.json", "--html", "site"},
       "site/totals.json: --json names a file inside the --html directory site, which the export "
       "replaces as a whole"},
      {{"--unrecognised", "site/lines.txt", "--html", "site"},
       "site/lines.txt: --unrecognised names a file inside the --html directory site, which the "
       "export replaces as a whole"},
      {{"--json", "same.json", "--unrecognised", "same.json"},
       "same.json: --unrecognised names the file that --json names too"},
      {{"--html", "TRIBBS"},
       "TRIBBS: --html names a directory that holds the analysed caller log (configuration line 5 "
       "names \"TRIBBS\\Mwork\\Callers.log\"); the export replaces it as a whole"},
      {{"--json", "/dev/null"}, "/dev/null: is a device, not a regular file (named by --json)"},
      {{"--json", "PIPE"}, "PIPE: is a FIFO, not a regular file (named by --json)"},
      {{"--json", "site"}, "site: is a directory, not a file (named by --json)"},
      {{"--json", "/dev/stdout"},
       "/dev/stdout: --json names a symbolic link (name the file itself: the export replaces "
       "it)"},
  };
  for (const Accident& a : accidents) {
    for (const char* request : {"/A", "--check", "--no-run"}) {
      std::vector<std::string> args = {"-q", request};
      args.insert(args.end(), a.options.begin(), a.options.end());
      SCOPED_TRACE(a.options[0] + " " + a.options[1] + ", " + request);
      if (a.options[0] == "--unrecognised" && request == std::string("--no-run")) continue;
      TempDir dir;
      writeBoardAfterANight(dir);
      dir.makeDirectory("site");
      ASSERT_EQ(::mkfifo(dir.file("PIPE").c_str(), 0644), 0);
      ASSERT_EQ(::symlink("TRIBBS/MWORK/CALLERS.LOG", dir.file("LOG.LNK").c_str()), 0);
      FileSnapshot before = snapshotWithModes(dir);
      ProgramResult result = runProgram(dir.path(), args);
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(result.err, "quorvale: " + a.message + "\n");
      EXPECT_EQ(snapshotWithModes(dir), before);
      struct stat null;
      ASSERT_EQ(::stat("/dev/null", &null), 0);
      EXPECT_TRUE(S_ISCHR(null.st_mode));
    }
  }
}

// The number in "file operations: N" that QUORVALE_FAULT=count writes.
long operationsOf(const ProgramResult& result) {
  std::size_t at = result.err.rfind("file operations: ");
  return at == std::string::npos ? -1 : std::stol(result.err.substr(at + 17));
}

// A lock on the board's directory held by the test itself, as a run
// (exclusive) or a reader (shared) holds it; gone with the object.
struct HeldLock {
  int fd = -1;
  HeldLock(const std::string& directory, int how) {
    fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (how != 0) {
      EXPECT_EQ(::flock(fd, how | LOCK_NB), 0);
    }
  }
  ~HeldLock() { ::close(fd); }
};

// --no-run and --show read the board under its lock, shared with other
// readers and exclusive against a run, and refuse a board whose last run
// left its commit unfinished: its files are half old, half new until the
// next run completes the commit.
TEST(BoardReaders, TakeTheBoardLockAndRefuseAnUnfinishedCommit) {
  const std::string pid = std::to_string(::getpid());
  const std::string unfinished =
      "quorvale: Quorvale.Jnl: the commit of the last run is unfinished; the next run completes "
      "it\n";
  const std::string running =
      "quorvale: a run is in progress on this board (pid " + pid + "); try again when it ends\n";
  struct Accident {
    const char* what;
    bool killedCommit;  // the last run was killed before it removed its journal
    int lock;           // what the test holds: 0, LOCK_EX (a run) or LOCK_SH (a reader)
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  };
  const Accident accidents[] = {
      {"--no-run after a killed commit",
       true,
       0,
       {"--no-run", "--json", "out.json"},
       2,
       unfinished},
      {"--show after a killed commit", true, 0, {"--show", "BULLETIN.BBS"}, 2, unfinished},
      {"--no-run during a run", false, LOCK_EX, {"--no-run", "--json", "out.json"}, 2, running},
      {"--show during a run", false, LOCK_EX, {"--show", "BULLETIN.BBS"}, 2, running},
      {"a run while a reader reads",
       false,
       LOCK_SH,
       {"-q", "/A"},
       2,
       "quorvale: the board is being read (pid " + pid +
           ", --show or --no-run); start the run again when that ends\n"},
      {"--no-run beside another reader", false, LOCK_SH, {"--no-run", "--json", "out.json"}, 0, ""},
      {"--show beside another reader", false, LOCK_SH, {"--show", "BULLETIN.BBS"}, 0, ""},
  };
  // How many file operations the second night makes: killed before the
  // last one (the removal of the journal), it leaves its commit unfinished.
  TempDir probe;
  writeBoardAfterANight(probe);
  long operations = operationsOf(runProgram(probe.path(), {"-q", "/A"}, {"QUORVALE_FAULT=count"}));
  ASSERT_GT(operations, 0);
  for (const Accident& a : accidents) {
    SCOPED_TRACE(a.what);
    TempDir dir;
    writeBoardAfterANight(dir);
    if (a.killedCommit) {
      ProgramResult killed = runProgram(dir.path(), {"-q", "/A"},
                                        {"QUORVALE_FAULT=" + std::to_string(operations) + ":kill"});
      ASSERT_EQ(killed.exitCode, 128 + SIGKILL);
      ASSERT_TRUE(dir.exists("Quorvale.Jnl"));
    }
    FileSnapshot before = snapshotWithModes(dir);
    ProgramResult result;
    {
      HeldLock lock(dir.path(), a.lock);
      result = runProgram(dir.path(), a.args);
    }
    EXPECT_EQ(result.exitCode, a.exitCode);
    EXPECT_EQ(result.err, a.err);
    if (a.exitCode != 0) {
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(snapshotWithModes(dir), before);
    } else if (a.args[0] == "--no-run") {
      EXPECT_TRUE(dir.exists("out.json"));
    } else {
      EXPECT_NE(result.out.find("End of Bulletin"), std::string::npos);
    }
  }
}

// --show reads a file piece by piece: a large one shows in full, in much
// less memory than its size.
TEST(BoardReaders, ShowReadsALargeFileInBoundedMemory) {
  TempDir dir;
  const std::string line = "\x1b[1;33mA line\x1b[0m of a large file\r\n";
  const std::string shown = "A line of a large file\n";
  constexpr std::size_t kLines = (64u << 20) / 36;
  {
    std::string block;
    for (int i = 0; i < 1024; ++i) block += line;
    std::ofstream out(dir.file("LARGE.ANS"), std::ios::binary);
    for (std::size_t i = 0; i < kLines / 1024; ++i) out << block;
  }
  ProgramResult result = runProgram(dir.path(), {"--show", "LARGE.ANS"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.size(), shown.size() * (kLines / 1024) * 1024);
  EXPECT_EQ(result.out.substr(0, shown.size()), shown);
  EXPECT_EQ(result.out.substr(result.out.size() - shown.size()), shown);
#ifndef __SANITIZE_ADDRESS__  // ASan keeps freed memory aside, resident
  EXPECT_LT(result.peakKilobytes, 32 * 1024) << "the file is 64 MiB";
#endif
}

// What a killed run or export leaves is removed by the next one, but only
// what is the program's own: a foreign file with the name of a leftover
// stays, and a journal whose steps leave the board's directories is not
// followed.
TEST(Leftovers, OnlyTheProgramsOwnGoAndTheJournalStaysInTheBoard) {
  // A night killed half way leaves staged files that carry the mark.
  TempDir probe;
  writeBoardAfterANight(probe);
  long operations = operationsOf(runProgram(probe.path(), {"-q", "/A"}, {"QUORVALE_FAULT=count"}));
  ASSERT_GT(operations, 0);

  TempDir dir;
  writeBoardAfterANight(dir);
  FileSnapshot night = snapshotWithModes(dir);
  ProgramResult killed = runProgram(dir.path(), {"-q", "/A"},
                                    {"QUORVALE_FAULT=" + std::to_string(operations / 2) + ":kill"});
  ASSERT_EQ(killed.exitCode, 128 + SIGKILL);
  ASSERT_FALSE(dir.exists("Quorvale.Jnl"));
  std::size_t staged = 0;
  for (const auto& [relative, bytes] : snapshotFiles(dir))
    staged += relative.ends_with(".qvnew") || relative.find(".qvtmp") != std::string::npos;
  ASSERT_GT(staged, 0u);
  const std::vector<std::string> foreign = {"FOREIGN.ZIP.qvnew", "TRIBBS/DOOR.DAT.qvnew",
                                            "NOTES.TXT.qvtmp", "TRIBBS/MWORK/OLD.LOG.qvlog"};
  for (const std::string& name : foreign) dir.write(name, "not quorvale's\r\n");
  // A killed export of the site left its staging directory; one that a
  // live export holds stays.
  ASSERT_EQ(runProgram(dir.path(), {"--no-run", "--html", "site"}).exitCode, 0);
  dir.write(".site.new-AbC123/index.html", "half");
  dir.write(".site.new-XyZ789/index.html", "in use");
  int held = ::open(dir.file(".site.new-XyZ789").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  ProgramResult exported = runProgram(dir.path(), {"--no-run", "--html", "site"});
  ::close(held);
  EXPECT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_FALSE(dir.exists(".site.new-AbC123"));
  EXPECT_TRUE(dir.exists(".site.new-XyZ789/index.html"));
  std::filesystem::remove_all(dir.file(".site.new-XyZ789"));
  std::filesystem::remove_all(dir.file("site"));

  // The next night removes the killed run's files and nothing foreign, and
  // ends as the night would have ended.
  ProgramResult next = runProgram(dir.path(), {"-q", "/A"});
  ASSERT_EQ(next.exitCode, 0) << next.err;
  FileSnapshot after = boardState(dir);
  for (const std::string& name : foreign) {
    EXPECT_EQ(dir.read(name), "not quorvale's\r\n") << name;
    after.erase(name);
  }
  TempDir twin;
  writeBoardAfterANight(twin);
  ASSERT_EQ(runProgram(twin.path(), {"-q", "/A"}).exitCode, 0);
  EXPECT_EQ(after, boardState(twin));

  // A journal with a step outside the board's directories is refused,
  // before any step.
  TempDir outside;
  outside.write("passwd", "root\n");
  outside.write("passwd.qvnew", "taken over\n");
  dir.write("Quorvale.Jnl",
            "Quorvale journal 1\nput\tBULLETIN.BBS\nput\t" + outside.file("passwd") + "\nend\n");
  dir.write("BULLETIN.BBS.qvnew", "new\r\n");
  FileSnapshot before = snapshotWithModes(dir);
  for (const char* request : {"/A", "-q"}) {
    ProgramResult refused = runProgram(dir.path(), {"-q", request});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, "quorvale: Quorvale.Jnl: a step names " + outside.file("passwd") +
                               ", outside the board's directories; the commit is not completed "
                               "(remove the journal to go on without it)\n");
    EXPECT_EQ(snapshotWithModes(dir), before);
    EXPECT_EQ(outside.read("passwd"), "root\n");
  }
  (void)night;
}

}  // namespace
}  // namespace quorvale::testing
