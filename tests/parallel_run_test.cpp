// Whole runs on several threads against the same runs on one: every file
// of the board (its bytes and its DOS attribute), the console, standard
// error and the exit code are the same, on nights that succeed and on
// nights that fail, even when phases that run side by side fail at once.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>

#include "fs/files.h"
#include "fs/phase_context.h"
#include "program_fixture.h"

namespace quorvale::testing {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();

const std::string kSeparator(40, '*');

// Every file under the board, with its DOS attribute; the run record
// without the date of its run, the history by its rows.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    std::string name = std::filesystem::relative(entry.path(), dir.path()).string();
    std::string bytes = dir.read(name);
    if (entry.path().filename() == "Quorvale.Run") bytes = withoutRunDate(bytes);
    if (entry.path().filename() == "Quorvale.sqlite") bytes = historyRows(entry.path().string());
    files[name] = bytes + "\nattribute " + std::to_string(dosAttribute(stage, entry.path()));
  }
  return files;
}

struct Night {
  std::string log;                                           // the analysed log of the night
  std::vector<std::string> switches;                         // "/A" and so on
  std::vector<std::pair<std::string, std::string>> changes;  // files written before the run
  std::vector<std::string> removed;                          // files removed before the run
  long fileSizeLimit = -1;
};

struct Board {
  std::string name;
  void (*make)(const TempDir& dir);
};

// A log of `callers` calls that use every kind of item, some by new users.
std::string logOf(int callers, int first = 0) {
  std::string log = dosLines({"TriBBS caller log", kSeparator});
  for (int n = first; n < first + callers; ++n) {
    std::string name = (n % 5 == 0 ? "NEWCOMER " : "CALLER ") + std::to_string(n % 17);
    std::string hh = std::to_string(10 + n % 13);
    std::vector<std::string> lines;
    if (n % 5 == 0) lines.push_back("NEW USER added: " + name);
    lines.push_back(name + " logged on at 01-15-95 " + hh + ":05 at " +
                    (n % 3 == 0 ? "14400E" : "2400") + " baud on Node 1.");
    lines.push_back("Downloaded file: FILE" + std::to_string(n % 7) + ".ZIP.");
    lines.push_back("Executed door: " + std::string(n % 2 == 0 ? "LORD" : "dragonfire") + " at " +
                    hh + ":10.");
    lines.push_back("Returned from door at " + hh + ":2" + std::to_string(n % 10) + ".");
    lines.push_back("Entered message " + std::to_string(n) + " in Conference " +
                    std::to_string(n % 4) + ".");
    lines.push_back("Read Bulletin No. " + std::to_string(n % 3 + 1) + ".");
    if (n % 4 == 1) lines.push_back("Uploaded file: UP" + std::to_string(n) + ".ZIP.");
    lines.push_back(name + " logged off at 01-15-95 " + hh + ":40.");
    lines.push_back(kSeparator);
    log += dosLines(lines);
  }
  return log;
}

void demoBoard(const TempDir& dir) {
  std::filesystem::copy(std::string(QUORVALE_SOURCE_DIR) + "/examples/demo-board", dir.path(),
                        std::filesystem::copy_options::recursive);
}

void listBoard(const TempDir& dir) {
  std::vector<std::string> config = {"Test Board",
                                     "Sys Op",
                                     "BULLETIN.ANS",
                                     "BULLETIN.BBS",
                                     "TRIBBS",
                                     "TOPUP",
                                     "TOPDOWN",
                                     "",
                                     "",
                                     "",
                                     "",
                                     "",
                                     "",
                                     "",
                                     "TOPTIME",
                                     "TOPFILES",
                                     "TOPDOOR",
                                     "TOPDTIME",
                                     "TOPCONF",
                                     "TOPBULL",
                                     "dragonfire",
                                     "Dragonfire Quest"};
  dir.write("QUORVALE.CFG", dosLines(config));
  dir.write("TRIBBS/MWORK/CALLERS.LOG", logOf(60));
  dir.write("TRIBBS/NWORK/BULLETIN.MNU", dosLines({"Bulletin menu", "Rules,RULES", "News"}));
}

const Board kBoards[] = {{"the demo board", demoBoard}, {"a board with list bulletins", listBoard}};

Night night(std::string log, std::vector<std::string> switches,
            std::vector<std::pair<std::string, std::string>> changes = {},
            std::vector<std::string> removed = {}, long fileSizeLimit = -1) {
  return Night{std::move(log), std::move(switches), std::move(changes), std::move(removed),
               fileSizeLimit};
}

// The nights of one board in a row, each compared on its own.
std::vector<std::vector<Night>> sequences() {
  std::string bad = "   File Name|Count\r\n   ---------------\r\n    FILE.ZIP 99999999999\r\n";
  std::string badDoors = "x\r\nx\r\n" + std::string(41, 'D') + " one\r\n";
  std::string badConferences = "x\r\nx\r\n" + std::string(41, 'C') + "\r\n";
  std::string badUsers = "x\r\nx\r\n" + std::string(31, 'U') + " 1 2 three\r\n";
  // Totals that this night's lines take past 32 bits.
  std::string topUser = "x\r\nx\r\n" + std::string(23, ' ') + "CALLER 1";
  for (int k = 0; k < 10; ++k) topUser += " 2147483647";
  topUser += "\r\n";
  std::string topDoor = "x\r\nx\r\n" + std::string(37, ' ') + "LORD" + std::string(11, ' ') + "1" +
                        "  2147483647\r\n";
  return {
      {night(logOf(40), {}), night(logOf(25, 40), {"/A"}),
       night(logOf(7, 90), {"/A", "/E2", "/E4"}), night(logOf(3), {})},
      // Two phases fail at once: the one that comes first decides. (The
      // second night's log is a new one: /A does not count a log twice; a
      // missing bulletin menu is found by the check before the run.)
      {night(logOf(10), {}),
       night(logOf(10, 10), {"/A"}, {{"DAT2.pas", bad}, {"DAT4.pas", badConferences}})},
      {night(logOf(10), {}),
       night(logOf(10, 10), {"/A"}, {{"DAT3.pas", badDoors}, {"DAT4.pas", badConferences}})},
      {night(logOf(10), {}),
       night(logOf(10, 10), {"/A"}, {{"DAT1.pas", badUsers}, {"DAT4.pas", badConferences}})},
      {night(logOf(10), {"/A"}, {}, {"TRIBBS/NWORK/BULLETIN.MNU"})},
      {night(logOf(10), {"/A"}, {{"DAT1.pas", topUser}})},
      {night(logOf(10), {"/A"}, {{"DAT3.pas", topDoor}})},
      // A full disk at several points of the run.
      {night(logOf(30), {}, {}, {}, 900)},
      {night(logOf(30), {}, {}, {}, 2500)},
      {night(logOf(30), {}, {}, {}, 7500)},
      {night(logOf(30), {}, {}, {}, 9000)},
      {night(logOf(30), {"/A"}, {}, {}, 10500)},
      {night(logOf(30), {}, {}, {}, 12000)},
  };
}

struct NightResult {
  ProgramResult program;
  std::map<std::string, std::string> files;
};

std::vector<NightResult> runSequence(const Board& board, const std::vector<Night>& nights,
                                     const std::vector<std::string>& spread) {
  TempDir dir;
  board.make(dir);
  std::vector<NightResult> results;
  for (const Night& night : nights) {
    dir.write("TRIBBS/MWORK/CALLERS.LOG", night.log);
    for (const auto& [name, bytes] : night.changes) dir.write(name, bytes);
    for (const std::string& name : night.removed) std::filesystem::remove(dir.file(name));
    std::vector<std::string> args = spread;
    args.insert(args.end(), night.switches.begin(), night.switches.end());
    NightResult result;
    result.program = runProgram(dir.path(), args, {}, night.fileSizeLimit);
    result.files = snapshot(dir);
    results.push_back(std::move(result));
  }
  return results;
}

// Not re-run under other job counts: ParallelRun (it sets the jobs itself)
TEST(ParallelRun, EveryJobsAndPieceSizeLeavesWhatOneThreadLeaves) {
  const std::vector<std::vector<std::string>> spreads = {
      {"--jobs=2"}, {"--jobs=8"}, {"-j", "8", "--chunk-bytes=300"}, {"-j3", "--chunk-bytes=1"}};
  std::vector<std::vector<Night>> all = sequences();
  for (const Board& board : kBoards) {
    for (std::size_t s = 0; s < all.size(); ++s) {
      std::vector<NightResult> one = runSequence(board, all[s], {"--jobs=1"});
      for (const std::vector<std::string>& spread : spreads) {
        std::vector<NightResult> many = runSequence(board, all[s], spread);
        for (std::size_t n = 0; n < one.size(); ++n) {
          std::string what = board.name + ", sequence " + std::to_string(s) + ", night " +
                             std::to_string(n + 1) + ", " + ::testing::PrintToString(spread);
          EXPECT_EQ(many[n].program.exitCode, one[n].program.exitCode) << what;
          EXPECT_EQ(many[n].program.out, one[n].program.out) << what;
          EXPECT_EQ(many[n].program.err, one[n].program.err) << what;
          EXPECT_EQ(many[n].files, one[n].files) << what;
        }
      }
    }
  }
}

// What the failing nights above are meant to show: the phase that comes
// first in the fixed order names the file, although the others failed too;
// a total that leaves 32 bits stops its phase, which was merged beside the
// analysis on several jobs.
TEST(ParallelRun, TheFirstFailingPhaseInOrderDecides) {
  std::vector<std::vector<Night>> all = sequences();
  const std::pair<std::size_t, std::string> firsts[] = {
      {1, "DAT2.pas"},
      {2, "DAT3.pas"},
      {3, "DAT1.pas"},
      {4, "bulletin menu"},
      {5, "DAT1.pas: a user's total: count out of range (the sum of 2147483647 and 1 "},
      {6, "DAT3.pas: count out of range (the sum of 2147483647 and 1"}};
  for (const auto& [s, file] : firsts) {
    for (const char* jobs : {"--jobs=1", "--jobs=8"}) {
      std::vector<NightResult> results = runSequence(kBoards[1], all[s], {jobs});
      const ProgramResult& last = results.back().program;
      EXPECT_EQ(last.exitCode, file == "bulletin menu" ? 1 : 2) << file << jobs << last.err;
      EXPECT_NE(last.err.find(file), std::string::npos) << jobs << last.err;
      EXPECT_EQ(last.err.find('\n'), last.err.size() - 1) << last.err;
      for (const auto& [name, bytes] : results.back().files) {
        EXPECT_EQ(name.find(".qvtmp"), std::string::npos) << name;
      }
    }
  }
}

}  // namespace
}  // namespace quorvale::testing

namespace quorvale::testing {
namespace {

// A disk that fills while a log of several pieces is analysed: the run
// stops at the same write, after the same console lines, on every number
// of jobs.
TEST(ParallelRun, AFullDiskDuringTheAnalysisOfALongLog) {
  std::string log = logOf(12000);
  ASSERT_GT(log.size(), 3u << 20);
  std::vector<NightResult> one =
      runSequence(kBoards[1], {night(log, {}, {}, {}, 600000)}, {"--jobs=1"});
  EXPECT_EQ(one[0].program.err, "quorvale: Tem1.pas: write error: File too large\n");
  EXPECT_NE(one[0].program.out.find("1000"), std::string::npos);
  for (const char* jobs : {"--jobs=2", "--jobs=8"}) {
    std::vector<NightResult> many =
        runSequence(kBoards[1], {night(log, {}, {}, {}, 600000)}, {jobs});
    EXPECT_EQ(many[0].program.exitCode, one[0].program.exitCode) << jobs;
    EXPECT_EQ(many[0].program.out, one[0].program.out) << jobs;
    EXPECT_EQ(many[0].program.err, one[0].program.err) << jobs;
    EXPECT_EQ(many[0].files, one[0].files) << jobs;
  }
}

}  // namespace
}  // namespace quorvale::testing

namespace quorvale::testing {
namespace {

// ThreadSanitizer's runtime starts a thread of its own beside the first
// that a program starts.
#if defined(__SANITIZE_THREAD__)
constexpr std::size_t kRuntimeThreads = 1;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr std::size_t kRuntimeThreads = 1;
#else
constexpr std::size_t kRuntimeThreads = 0;
#endif
#else
constexpr std::size_t kRuntimeThreads = 0;
#endif

// The threads of a process as /proc lists them: their ids.
std::vector<std::string> threadsOf(int pid) {
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::vector<std::string> threads;
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    threads.push_back(task.path().filename().string());
  }
  return threads;
}

// --jobs=N: a run and the exports after it have N threads at most, and N
// while they work, and they are the same N from the start to the end (one
// pool). The run is stopped before every file operation it makes (the
// extracts written while the pieces of the log are analysed, the phases
// side by side, the commit, the exports) and its threads counted.
TEST(ParallelRun, NoMoreThreadsThanJobs) {
  for (unsigned jobs : {1u, 3u}) {
    TempDir dir;
    listBoard(dir);
    dir.write("TRIBBS/MWORK/CALLERS.LOG", logOf(3000));
    std::vector<std::string> args = {"--jobs=" + std::to_string(jobs), "--chunk-bytes=20000",
                                     "--json", "night.json"};
    TempDir probe;
    std::filesystem::copy(dir.path(), probe.path(), std::filesystem::copy_options::recursive);
    ProgramResult counted = runProgram(probe.path(), args, {"QUORVALE_FAULT=count"});
    std::size_t at = counted.err.rfind("file operations: ");
    ASSERT_NE(at, std::string::npos) << counted.err;
    long operations = std::stol(counted.err.substr(at + 17));
    ASSERT_GT(operations, 20);
    std::string stops = "QUORVALE_FAULT=";
    for (long n = 1; n <= operations; ++n) stops += std::to_string(n) + ":stop;";
    RunningProgram running = startProgram(dir.path(), args, {stops});
    std::size_t most = 0;
    std::set<std::string> ever;  // every thread seen
    long stopped = 0;
    int status = 0;
    while (::waitpid(running.pid, &status, WUNTRACED) == running.pid && WIFSTOPPED(status)) {
      ++stopped;
      std::vector<std::string> threads = threadsOf(running.pid);
      most = std::max(most, threads.size());
      ever.insert(threads.begin(), threads.end());
      ::kill(running.pid, SIGCONT);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << jobs << " " << status;
    // Stops of two threads at once count once.
    EXPECT_GT(stopped, operations / 2) << jobs;
    EXPECT_EQ(most, jobs + (jobs > 1 ? kRuntimeThreads : 0));
    EXPECT_EQ(ever.size(), most) << jobs;
  }
}

}  // namespace
}  // namespace quorvale::testing
