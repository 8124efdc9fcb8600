/*
 * Runs the real binary in a child process and turns what it leaves behind into plain strings that
 * tests can compare. A test fills a TempDir, often through writeBoard(), and runs the program
 * there. Each run passes through startProgramAs(), which forks and sends output to files in a
 * second temporary directory, and then finishProgram(), which waits for the child before reading
 * those files. The snapshot and history functions afterwards flatten the directory tree and the
 * SQLite database into text, with run times masked where two runs are to be compared.
 */
#include "program_fixture.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorvale::testing {

namespace {

// A file that cannot be opened gives an empty string: nothing is inserted into the stream and no
// exception is thrown. Callers that must tell a missing file from an empty one need
// TempDir::exists().
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvale-test-XXXXXX").string();
  // mkdtemp() writes the chosen name over the X's in place, so `pattern` is a mutable string and
  // is copied to path_ only once the directory exists.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overloads keep these calls from reporting failure by exception, which would end
  // the process if it left a destructor.
  std::error_code ignored;
  // Directories made read-only by a test must be writable again to be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored)) {
      // The iterator enters a directory only when it is incremented, so rights added here come in
      // time for the walk to read what lies inside.
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& relative, const std::string& bytes) const {
  std::filesystem::path p = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempDir::read(const std::string& relative) const {
  return slurp(file(relative));
}

bool TempDir::exists(const std::string& relative) const {
  return std::filesystem::exists(std::filesystem::path(path_) / relative);
}

void TempDir::makeDirectory(const std::string& relative) const {
  std::filesystem::create_directories(std::filesystem::path(path_) / relative);
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& directory)
    : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(directory);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

namespace {

// Whether a user who is neither the owner nor in the group may run the
// file: it and every directory above it let others in.
bool othersMayRun(const std::filesystem::path& file) {
  for (std::filesystem::path p = file; p != p.root_path(); p = p.parent_path()) {
    struct stat info;
    // On a directory the execute bit for others is the right to pass through it, so one test
    // serves both the file and its parents. For /a/b/prog the loop checks /a/b/prog, /a/b and /a,
    // and stops at the root.
    if (::stat(p.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

// The program as another user can run it: the built binary, or, where a
// private folder above it keeps others out, a copy in a temporary folder
// that lets them in (made once, for the whole test process).
const std::string& binaryForOthers() {
  static const std::string binary = [] {
    if (othersMayRun(QUORVALE_BINARY)) return std::string(QUORVALE_BINARY);
    // Static, so that the copy outlives this lambda and stays available to later runs until the
    // test process exits.
    static TempDir copies;
    ::chmod(copies.path().c_str(), 0755);
    std::filesystem::copy_file(QUORVALE_BINARY, copies.file("quorvale"));
    ::chmod(copies.file("quorvale").c_str(), 0755);
    return copies.file("quorvale");
  }();
  return binary;
}

RunningProgram startProgramAs(const RunAs* as, const std::string& directory,
                              const std::vector<std::string>& args,
                              const std::vector<std::string>& environment, long fileSizeLimit) {
  // The parent returns as soon as the child is forked. `outputs` is shared by all copies of the
  // RunningProgram, and the captured files vanish with the last of them, so one must live until
  // finishProgram() has read them.
  RunningProgram program;
  program.outputs = std::make_shared<TempDir>();
  program.outPath = program.outputs->file("stdout");
  program.errPath = program.outputs->file("stderr");
  // Chosen before the fork: the copy for others is made once, by this process.
  std::string binary = as != nullptr ? binaryForOthers() : std::string(QUORVALE_BINARY);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The child leaves through _exit(), never exit() or an exception, so that it does not run the
    // parent's static destructors and delete its temporary directories. Status 127 means the
    // directory or the program could not be used, 126 that the user could not be switched.
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    int in = ::open("/dev/null", O_RDONLY);
    // Opened before the user is switched: mkdtemp() makes a directory that only its owner may
    // enter, and the new user merely inherits the open descriptors.
    int out = ::open(program.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(program.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Both the ignored signal and the limit survive execv(). The captured output goes to regular
    // files and counts too, so under a limit of 0 the program cannot even print.
    if (fileSizeLimit >= 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit;
      limit.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
      limit.rlim_max = static_cast<rlim_t>(fileSizeLimit);
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // putenv() keeps the pointer instead of copying, which is fine as `environment` lives until
    // execv(). Being set before the getenv() below, an entry here can override
    // QUORVALE_TEST_SPREAD for one run.
    for (const std::string& setting : environment) ::putenv(const_cast<char*>(setting.c_str()));
    if (as != nullptr) {
      // The groups must be set before the uid, because a process that has given up root may no
      // longer change them.
      std::vector<gid_t> groups(as->groups.begin(), as->groups.end());
      if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(as->gid) != 0 ||
          ::setuid(as->uid) != 0) {
        ::_exit(126);
      }
    }
    std::vector<char*> argv;
    argv.push_back(binary.data());
    // The spread the whole test suite runs under (see CMakeLists.txt) goes first.
    std::vector<std::string> copies;
    if (const char* spread = std::getenv("QUORVALE_TEST_SPREAD")) {
      std::string words = spread;
      // Splits at spaces and drops empty words. With "--jobs=1  -q" (two spaces), `end` is 8 and
      // the first word is taken; at 9 `end` equals `at` and nothing is added; at 10 no space is
      // left, so `end` becomes the size, 12, and "-q" is taken.
      for (std::size_t at = 0; at < words.size();) {
        std::size_t end = std::min(words.find(' ', at), words.size());
        if (end > at) copies.push_back(words.substr(at, end - at));
        at = end + 1;
      }
    }
    copies.insert(copies.end(), args.begin(), args.end());
    // Pointers are taken only after `copies` is complete, since growing the vector may move its
    // strings and leave earlier pointers dangling.
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  program.pid = pid;
  return program;
}

}  // namespace

RunningProgram startProgram(const std::string& directory, const std::vector<std::string>& args,
                            const std::vector<std::string>& environment, long fileSizeLimit) {
  return startProgramAs(nullptr, directory, args, environment, fileSizeLimit);
}

ProgramResult runProgramAs(const RunAs& as, const std::string& directory,
                           const std::vector<std::string>& args) {
  return finishProgram(startProgramAs(&as, directory, args, {}, -1));
}

ProgramResult runProgramUnprivileged(const TempDir& dir, const std::vector<std::string>& args) {
  if (::geteuid() != 0) return runProgram(dir.path(), args);
  constexpr unsigned kNobody = 65534;
  // lchown() changes a symbolic link itself, so a link in the tree does not hand over a file
  // outside it.
  bool given = ::lchown(dir.path().c_str(), kNobody, kNobody) == 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    // The call stands before `&& given` so that it is made for every entry, even after an earlier
    // one has failed.
    given = ::lchown(entry.path().c_str(), kNobody, kNobody) == 0 && given;
  }
  EXPECT_TRUE(given) << "the tree of " << dir.path() << " could not be given to nobody";
  return runProgramAs(RunAs{kNobody, kNobody, {}}, dir.path(), args);
}

bool waitUntilStopped(const RunningProgram& program) {
  int status = 0;
  // WUNTRACED makes waitpid() return for a stopped child as well; without it the call would block
  // until the program ended.
  if (::waitpid(program.pid, &status, WUNTRACED) != program.pid) return false;
  return WIFSTOPPED(status);
}

ProgramResult finishProgram(const RunningProgram& program) {
  ::kill(program.pid, SIGCONT);
  // wait4() reports the usage of this one child, where getrusage() would give the maximum over all
  // children waited for so far.
  int status = 0;
  struct rusage usage = {};
  ::wait4(program.pid, &status, 0, &usage);
  ProgramResult result;
  // Death by a signal is coded as shells do it: SIGKILL (9) gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.peakKilobytes = usage.ru_maxrss;
  result.out = slurp(program.outPath);
  result.err = slurp(program.errPath);
  return result;
}

ProgramResult runProgram(const std::string& directory, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment, long fileSizeLimit) {
  return finishProgram(startProgram(directory, args, environment, fileSizeLimit));
}

std::string withoutRunDate(std::string record) {
  std::size_t date = record.find("\r\ndate=");
  if (date != std::string::npos) {
    // The search starts at date + 2 to skip the CR LF that begins the match itself. In
    // "a\r\ndate=1995\r\nb" the match is at 1, the value starts at 8 and `end` is 12, so 4
    // characters are replaced. Without a later CR LF, `end` is npos and replace() stops at the end
    // of the string.
    std::size_t end = record.find("\r\n", date + 2);
    record.replace(date + 7, end - date - 7, "(date)");
  }
  return record;
}

std::vector<std::string> queryRows(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    rows.push_back("(cannot open: " + std::string(db != nullptr ? sqlite3_errmsg(db) : "") + ")");
    // SQLite usually hands back a handle even when opening fails, and it has to be closed; closing
    // a null one does nothing.
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    rows.push_back("(" + sql + ": " + sqlite3_errmsg(db) + ")");
  } else {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const unsigned char* text = sqlite3_column_text(statement, c);
        if (c > 0) row.push_back('|');
        row.append(text == nullptr ? "NULL" : reinterpret_cast<const char*>(text));
      }
      rows.push_back(row);
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

std::string historyRows(const std::string& path, bool withTimes) {
  std::string out;
  // Indexes that SQLite makes by itself have a NULL `sql`, and joining NULL with || would lose the
  // name as well, hence the coalesce.
  for (const std::string& line : queryRows(
           path, "SELECT name || ': ' || coalesce(sql, '') FROM sqlite_schema ORDER BY name")) {
    out += line + "\n";
  }
  for (const std::string& table :
       queryRows(path, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name")) {
    std::string columns;
    for (const std::string& column :
         queryRows(path, "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid")) {
      if (!columns.empty()) columns += ", ";
      bool time = column == "key" || column == "counted_at";
      // A masked column is selected as a string literal, so `key` becomes '(key)' and every row
      // shows that same text in its place.
      columns += !withTimes && time ? "'(" + column + ")'" : column;
    }
    out += "[" + table + "]\n";
    for (const std::string& row : queryRows(path, "SELECT " + columns + " FROM " + table)) {
      out += row + "\n";
    }
  }
  return out;
}

FileSnapshot boardState(const TempDir& dir) {
  FileSnapshot files = snapshotFiles(dir);
  auto record = files.find("Quorvale.Run");
  if (record != files.end()) record->second = withoutRunDate(record->second);
  auto history = files.find("Quorvale.sqlite");
  // The rows replace the whole entry, including any DOS attribute text, while the run record above
  // keeps its own.
  if (history != files.end()) history->second = historyRows(dir.file("Quorvale.sqlite"), false);
  return files;
}

FileSnapshot snapshotFiles(const TempDir& dir) {
  FileSnapshot files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    std::string path = entry.path().string();
    std::string bytes = slurp(path);
    char value[32] = {};
    ssize_t n = ::getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    // A negative result covers a file without the attribute, a file system without support and a
    // value too long for the buffer; all of them add nothing.
    if (n > 0) bytes += "\n[attribute " + std::string(value, static_cast<std::size_t>(n)) + "]";
    // The extra 1 drops the slash: under "/tmp/q", "/tmp/q/TRIBBS/X" is stored as "TRIBBS/X".
    files[path.substr(dir.path().size() + 1)] = bytes;
  }
  return files;
}

FileSnapshot snapshotWithModes(const TempDir& dir) {
  FileSnapshot files = snapshotFiles(dir);
  for (auto& [relative, bytes] : files) {
    struct stat info;
    if (::lstat(dir.file(relative).c_str(), &info) != 0) continue;
    char text[64];
    std::snprintf(text, sizeof text, "\n[mode %04o group %u]",
                  static_cast<unsigned>(info.st_mode & 07777), static_cast<unsigned>(info.st_gid));
    bytes += text;
  }
  return files;
}

std::string dosLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::vector<std::string> splitDosLines(const std::string& bytes) {
  std::vector<std::string> all;
  std::size_t start = 0;
  // Empty lines are kept as empty strings, and a lone CR or LF stays inside its line. After
  // well-formed text `start` equals the size, also when the text is empty.
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    all.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "bytes after the last line end";
  return all;
}

std::vector<std::string> blocksOfLines(const std::string& text, std::size_t linesPerBlock) {
  std::vector<std::string> blocks;
  std::size_t start = 0;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // `lines` is counted up only when the character is an LF, because || skips its right side
    // otherwise. "a\nb\nc" in blocks of 2 gives "a\nb\n" and, after the loop, "c". linesPerBlock
    // must not be 0.
    if (text[at] != '\n' || ++lines % linesPerBlock != 0) continue;
    blocks.push_back(text.substr(start, at + 1 - start));
    start = at + 1;
  }
  if (start < text.size()) blocks.push_back(text.substr(start));
  return blocks;
}

namespace {

const std::string kSeparator(40, '*');

}  // namespace

// `n` varies the call predictably and must not be negative: 25 gives hour 01, FILE4.ZIP, message
// 25 and bulletin 1. Hours, files and bulletins repeat as `n` grows, while the date stays the
// same.
std::string callOf(const std::string& name, int n) {
  char hh[8];
  std::snprintf(hh, sizeof hh, "%02d", n % 24);
  return dosLines({
      name + " logged on at 01-15-95 " + std::string(hh) + ":05 at 2400 baud on Node 1.",
      "Downloaded file: FILE" + std::to_string(n % 7) + ".ZIP.",
      "Executed door: LORD at " + std::string(hh) + ":10.",
      "Returned from door at " + std::string(hh) + ":20.",
      "Entered message " + std::to_string(n) + " in Main Board.",
      "Read Bulletin No. " + std::to_string(n % 5 + 1) + ".",
      name + " logged off at 01-15-95 " + std::string(hh) + ":40.",
      kSeparator,
  });
}

std::string logOfCallers(int callers) {
  std::string log = dosLines({"preamble", kSeparator});
  for (int i = 0; i < callers; ++i) log += callOf("CALLER " + std::to_string(i), i);
  return log;
}

std::string logOfNewCallers(int callers) {
  std::string log = dosLines({"preamble", kSeparator});
  for (int i = 0; i < callers; ++i) {
    std::string name = "NEWCOMER " + std::to_string(i);
    log += dosLines({"NEW USER added: " + name}) + callOf(name, i);
  }
  return log;
}

void writeBoard(const TempDir& dir, const std::string& callerLog,
                const std::vector<std::string>& extraConfigLines) {
  std::vector<std::string> config = {"Test Board", "Sys Op", "BULLETIN.ANS", "BULLETIN.BBS",
                                     "TRIBBS"};
  config.resize(20);
  for (const std::string& line : extraConfigLines) config.push_back(line);
  dir.write("QUORVALE.CFG", dosLines(config));
  // A second call on the same directory overwrites these files and leaves the program's own
  // results alone, which is how a test sets up the next night.
  dir.write("TRIBBS/MWORK/CALLERS.LOG", callerLog);
  dir.write("TRIBBS/NWORK/BULLETIN.MNU", dosLines({"Bulletin menu", "Rules,RULES", "News"}));
}

}  // namespace quorvale::testing
