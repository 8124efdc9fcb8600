// Whole-program test support: a fresh temporary directory with a small board
// tree, and a way to run the real binary in it.
#pragma once

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fs/block_stream.h"
#include "fs/stage.h"

namespace quorvale::testing {

struct ProgramResult {
  int exitCode = -1;
  std::string out;         // standard output
  std::string err;         // standard error
  long peakKilobytes = 0;  // the largest resident memory of the program
};

// A temporary directory, removed with everything in it when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Host path of a file relative to the directory.
  std::string file(const std::string& relative) const { return path_ + "/" + relative; }

  // Writes a file (creating its directories); bytes as given.
  void write(const std::string& relative, const std::string& bytes) const;
  // The bytes of a file; empty when missing.
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  void makeDirectory(const std::string& relative) const;

 private:
  std::string path_;
};

// Makes a directory the current one for the life of the object (for tests
// that call a phase directly; each test runs in a process of its own).
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& directory);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::string previous_;
};

// Runs the built quorvale binary in `directory` with `args` (standard input
// closed); captures its output. The words of the environment variable
// QUORVALE_TEST_SPREAD (such as "--jobs=1") go before `args`, so that the
// whole-program tests run again under other settings of the jobs.
// A `fileSizeLimit` of 0 or more limits the size of every file the program
// writes (RLIMIT_FSIZE, with SIGXFSZ ignored so that a write past it fails
// with EFBIG, as on a full disk).
ProgramResult runProgram(const std::string& directory, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment = {}, long fileSizeLimit = -1);

// Every file under the directory, by its path relative to it: its bytes,
// followed, when it carries a DOS attribute (user.DOSATTRIB), by
// "\n[attribute VALUE]". Directories themselves are not listed.
using FileSnapshot = std::map<std::string, std::string>;
FileSnapshot snapshotFiles(const TempDir& dir);

// snapshotFiles() with the mode and group of every file after its bytes
// and attribute: "\n[mode 0664 group 100]".
FileSnapshot snapshotWithModes(const TempDir& dir);

// Who runs the program: a user, its group and its supplementary groups
// (setting them needs root).
struct RunAs {
  unsigned uid = 0;
  unsigned gid = 0;
  std::vector<unsigned> groups;
};

// runProgram() as the user `as`.
ProgramResult runProgramAs(const RunAs& as, const std::string& directory,
                           const std::vector<std::string>& args);

// runProgram() in `dir` as a user without privileges, so that read-only
// files and directories refuse writes as they do for a sysop's account:
// run as root, as uid and gid 65534 (nobody), who is first given the
// directory's tree; run as any other user, as that user.
ProgramResult runProgramUnprivileged(const TempDir& dir, const std::vector<std::string>& args);

// The text of a "Quorvale.Run" with the date of the run replaced by
// "(date)", so that the records of two runs can be compared.
std::string withoutRunDate(std::string record);

// The rows of every table of the history at `path` (an SQLite database),
// table by table in the order of their names, after the tables' and
// indexes' definitions; without `withTimes`, each night's key and the time
// it was counted read "(key)" and "(counted_at)", so that the histories of
// two runs of the same nights can be compared. A database that cannot be
// opened gives a line that says so.
std::string historyRows(const std::string& path, bool withTimes = false);

// The rows that `sql` gives from the SQLite database at `path`, each as its
// columns joined by "|" (NULL as "NULL"); a failure gives one row that
// says so.
std::vector<std::string> queryRows(const std::string& path, const std::string& sql);

// snapshotFiles() with the date of the run in "Quorvale.Run" left out and
// the history "Quorvale.sqlite" as historyRows() gives it.
FileSnapshot boardState(const TempDir& dir);

// A run of the binary started in the background (runProgram's conditions).
struct RunningProgram {
  int pid = -1;
  std::string outPath;
  std::string errPath;
  std::shared_ptr<TempDir> outputs;
};

RunningProgram startProgram(const std::string& directory, const std::vector<std::string>& args,
                            const std::vector<std::string>& environment = {},
                            long fileSizeLimit = -1);

// Waits until the program has stopped itself (SIGSTOP); false when it ended.
bool waitUntilStopped(const RunningProgram& program);

// Lets a stopped program go on and waits for its end.
ProgramResult finishProgram(const RunningProgram& program);

// Joins lines with CR LF after each (the layout of every DOS text file).
std::string dosLines(const std::vector<std::string>& lines);

// The lines of DOS text, each of which must end with CR LF (a failure is
// reported for bytes after the last line end).
std::vector<std::string> splitDosLines(const std::string& bytes);

// `text` cut after every `linesPerBlock`-th LF, as the analysis writes the
// lines of an extract file block after block.
std::vector<std::string> blocksOfLines(const std::string& text, std::size_t linesPerBlock);

// What the merge that `start` starts (a merge beside the analysis) gives
// from the blocks of blocksOfLines(): it runs on a pool of two jobs while
// they are put one at a time into a stream that holds one block at most;
// nothing when it refused the stream. The merge reads the board's files in
// place.
template <typename Table, typename Start>
std::optional<Table> mergedFromBlocks(const std::string& text, std::size_t linesPerBlock,
                                      Start start) {
  Stage inPlace = Stage::inPlace();
  WorkPool pool(2);
  Table table;
  BlockStream blocks(1);
  start(inPlace, blocks, pool, table);
  for (std::string& block : blocksOfLines(text, linesPerBlock)) putBlock(blocks, std::move(block));
  closeBlocks(blocks);
  if (!finishBlocks(blocks)) return std::nullopt;
  return table;
}

// One call of a caller in the caller log: logon, a download, a door, a
// message, a bulletin, logoff and the separator line.
std::string callOf(const std::string& name, int n);

// A caller log of `callers` calls by "CALLER 0", "CALLER 1", ...
std::string logOfCallers(int callers);

// A caller log of `callers` calls by callers who are all new: each call
// begins with a new-user line.
std::string logOfNewCallers(int callers);

// A board tree for whole-program tests: "QUORVALE.CFG" whose main bulletin
// is BULLETIN.ANS / BULLETIN.BBS in the directory and whose TriBBS
// directory is "TRIBBS" (with MWORK and NWORK folders and a bulletin menu),
// and the given analysed caller log.
void writeBoard(const TempDir& dir, const std::string& callerLog,
                const std::vector<std::string>& extraConfigLines = {});

}  // namespace quorvale::testing
