#include "run/board_check.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include "board/configuration.h"
#include "board/exclusion_lists.h"
#include "board/general_stats.h"
#include "board/new_users.h"
#include "board/run_files.h"
#include "board/tribbs_files.h"
#include "common/failure.h"
#include "common/text.h"
#include "fs/files.h"
#include "fs/host_file.h"
#include "fs/path_rules.h"
#include "fs/paths.h"
#include "fs/phase_context.h"
#include "items/item_phases.h"
#include "run/phases.h"
#include "run/run_driver.h"
#include "run/run_record.h"

namespace quorvale {

namespace {

constexpr int kCheckedLines = 20;  // the lines that name files; door pairs follow

// How a run uses a path, and so what it needs of it.
enum class PathUse {
  kReplaced,       // written afresh: its directory must exist and be writable
  kDirectory,      // a directory the run writes into
  kReadOrCreated,  // read, created empty when missing: its directory must exist
  kAppended,       // appended to, created when missing
  kMenu,           // read; must exist
  kRotated,        // a directory in which --rotate replaces the analysed log
};

// A path the program makes of a configuration line.
struct PathRule {
  int line;
  const char* suffix;  // joined to the line's text with a backslash; nullptr: none
  const char* what;    // as messages name it
  PathUse use;
  bool RunSwitches::*excludedBy;  // the switch that leaves its phase out; nullptr: none
};

// In the order of the lines; the run writes the main bulletin (lines 3 and
// 4) and reads and writes under the TriBBS directory (line 5).
static const PathRule kPathRules[] = {
    {3, nullptr, "the ANSI file of the main bulletin", PathUse::kReplaced, nullptr},
    {4, nullptr, "the ASCII file of the main bulletin", PathUse::kReplaced, nullptr},
    {5, nullptr, "the TriBBS directory", PathUse::kDirectory, nullptr},
    {5, kAnalysedLog, "the analysed caller log", PathUse::kReadOrCreated, nullptr},
    {5, kLastCallFile, "the last-call work file", PathUse::kReplaced, nullptr},
    {5, kMainCallerLog, "the main caller log", PathUse::kAppended, nullptr},
    {5, kBulletinMenu, "the bulletin menu", PathUse::kMenu, &RunSwitches::excludeBulletins},
};

bool excluded(const RunSwitches& switches, bool RunSwitches::*excludedBy) {
  return excludedBy != nullptr && switches.*excludedBy;
}

bool pathExists(const Stage& stage, const std::string& host) {
  return fileExists(stage, host) || directoryExists(host);
}

bool mayWrite(const std::string& host) {
  return host::mayAccess(host, host::Access::kWrite);
}

bool mayRead(const std::string& host) {
  return host::mayAccess(host, host::Access::kRead);
}

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// What makes two host paths one file: an existing file is known by its
// device and inode (links followed); one not there yet by its directory as
// the kernel finds it and its name without case, as DOS finds it.
std::string sameFileKey(const std::string& host) {
  if (std::optional<host::FileIdentity> file = host::identityAt(host)) {
    return "inode " + std::to_string(file->volume) + ":" + std::to_string(file->file);
  }
  std::string directory = parentDirectory(host);
  std::string name(lastComponent(host, kHostPathStyle));
  std::string real = host::resolvedPath(directory);
  if (!real.empty()) directory = real;
  return "name " + lowerAscii(directory) + "/" + lowerAscii(name);
}

// The absolute form of an existing directory, links resolved; empty when
// it is not there.
std::string realDirectory(const std::string& host) {
  return host::resolvedPath(host);
}

// The longest name the file system of the nearest existing directory of
// `host` takes.
long nameMax(const std::string& host) {
  std::string directory = parentDirectory(host);
  for (int up = 0; up < 64 && !directoryExists(directory); ++up) {
    std::string parent = parentDirectory(directory);
    if (parent == directory) break;
    directory = parent;
  }
  return host::longestName(directory);
}

// The first component of a host path longer than `max` bytes, or "".
std::string overlongComponent(const std::string& host, long max) {
  std::size_t start = 0;
  while (start <= host.size()) {
    std::size_t stop = start;
    while (stop < host.size() && !isPathSeparator(host[stop], kHostPathStyle)) ++stop;
    if (static_cast<long>(stop - start) > max) return host.substr(start, stop - start);
    start = stop + 1;
  }
  return "";
}

// A file of the board, as a message names it.
struct BoardFile {
  std::string host;
  int line;             // the configuration line that names it; 0: the data directory's
  std::string written;  // as written (with what the program appends), or its name
  std::string what;     // "the main caller log"
  bool output;          // a configured output (lines 3, 4, 6 to 20): written afresh
  std::string key;      // sameFileKey(host)
};

// "the main caller log (configuration line 5 names "W")".
std::string describe(const BoardFile& file) {
  if (file.line == 0) return file.what + " (\"" + file.written + "\")";
  return file.what + " (configuration line " + std::to_string(file.line) + " names \"" +
         file.written + "\")";
}

// One configured path being checked.
struct PathRow {
  int line;
  const std::string& lineText;  // the line as read
  std::string written;
  const char* what;
  PathUse use;
  bool excluded;
};

struct Checker {
  explicit Checker(Stage& board) : stage(board) {}

  Stage& stage;
  BoardCheck result;
  std::set<std::string> reported;  // directories and lines already named by a problem
  std::vector<BoardFile> files;    // every file of the board that was resolved
  bool checkUses = true;           // false: the paths are only resolved

  void problem(std::string message, bool missingMenu = false) {
    result.problems.push_back({std::move(message), missingMenu});
  }

  // "SUBJECT: REASON (configuration line N names "WRITTEN", WHAT)".
  void problemAt(const PathRow& row, const std::string& subject, const std::string& reason) {
    problem(subject + ": " + reason + " (configuration line " + std::to_string(row.line) +
            " names \"" + row.written + "\", " + row.what + ")");
  }

  // A directory the run writes into: present and writable. Each directory
  // is named by one problem at most.
  void requireDirectory(const PathRow& row, const std::string& directory) {
    if (reported.count(directory) != 0) return;
    if (!directoryExists(directory)) {
      problemAt(row, directory, "directory not found");
    } else if (!mayWrite(directory)) {
      problemAt(row, directory, "directory not writable");
    } else {
      return;
    }
    reported.insert(directory);
  }

  void checkUse(const PathRow& row, const std::string& host) {
    std::string directory = parentDirectory(host);
    // A FIFO, a device or a directory where a file is read or written is
    // named at once, never opened: reading it could wait for ever.
    const char* notRegular = row.use == PathUse::kDirectory || row.use == PathUse::kRotated
                                 ? nullptr
                                 : notRegularFile(stage, host);
    if (notRegular != nullptr) {
      problemAt(row, host, notRegular);
      return;
    }
    switch (row.use) {
      case PathUse::kReplaced:
        requireDirectory(row, directory);
        break;
      case PathUse::kDirectory:
        // A missing TriBBS directory is named with its Mwork folder, below.
        if (directoryExists(host)) requireDirectory(row, host);
        break;
      case PathUse::kReadOrCreated:
        if (!directoryExists(directory)) {
          problem(directory +
                  ": directory not found (the caller log is read from the Mwork folder of the "
                  "TriBBS directory named by configuration line 5, \"" +
                  row.lineText + "\")");
          reported.insert(directory);
          reported.insert(parentDirectory(directory));
        } else if (fileExists(stage, host) && !mayRead(host)) {
          problemAt(row, host, "cannot be read");
        } else if (!fileExists(stage, host)) {
          requireDirectory(row, directory);
        }
        break;
      case PathUse::kAppended:
        if (fileExists(stage, host) && !mayWrite(host)) {
          problemAt(row, host, "not writable");
        } else if (!fileExists(stage, host)) {
          requireDirectory(row, directory);
        }
        break;
      case PathUse::kMenu:
        if (!fileExists(stage, host) || !mayRead(host))
          problem(missingMenuMessage(host, row.lineText), true);
        break;
      case PathUse::kRotated:
        // A missing Mwork folder is named with the analysed log, above.
        if (directoryExists(host)) requireDirectory(row, host);
        break;
    }
  }

  void checkPath(const PathRow& row) {
    ConfiguredPath path{row.line, row.written, "", false};
    std::string key = "line " + std::to_string(row.line);
    if (row.written.find('\0') != std::string::npos) {
      // A host path stops at a NUL: "TOP\0UP.ANS" would be written to "TOP".
      if (reported.insert(key).second) {
        problem(std::string(kConfigurationFile) + ": line " + std::to_string(row.line) +
                " holds a NUL byte, which no file name can hold");
      }
      result.paths.push_back(path);
      return;
    }
    try {
      path.host = hostPath(stage, row.written);
    } catch (const Failure& failure) {
      if (reported.insert(key).second) {
        problem(std::string(failure.what()) + " (configuration line " + std::to_string(row.line) +
                ")");
      }
      result.paths.push_back(path);
      return;
    }
    path.exists = pathExists(stage, path.host);
    std::size_t problems = result.problems.size();
    std::size_t at = result.paths.size();
    result.paths.push_back(path);
    long max = nameMax(path.host);
    std::string overlong = overlongComponent(path.host, max);
    if (!overlong.empty()) {
      problemAt(row, path.host,
                "a name of " + std::to_string(overlong.size()) +
                    " bytes, longer than the file system takes (" + std::to_string(max) + ")");
      return;
    }
    if (row.use != PathUse::kDirectory && row.use != PathUse::kRotated) {
      files.push_back({path.host, row.line, row.written, row.what, isConfiguredOutput(row),
                       sameFileKey(path.host)});
    }
    if (!row.excluded && checkUses) checkUse(row, path.host);
    // A path that is missing, used by the run, and named by no problem.
    if (!path.exists && !row.excluded && checkUses && result.problems.size() == problems) {
      result.paths[at].whenMissing = whenMissing(row.use);
      if (row.use == PathUse::kReadOrCreated) {
        result.warnings.push_back(missingAnalysedLogWarning(row.lineText));
      }
    }
  }

  // What a run does about a path of `use` that is not there.
  static const char* whenMissing(PathUse use) {
    switch (use) {
      case PathUse::kReplaced:
      case PathUse::kAppended:
        return "will be created";
      case PathUse::kReadOrCreated:
        return "missing: a run creates it empty and counts no call";
      default:
        return "missing";
    }
  }

  // The lines whose files are written afresh: the bulletins.
  static bool isConfiguredOutput(const PathRow& row) {
    return row.use == PathUse::kReplaced && row.line != 5;
  }

  // A configured output that is another file of the board, or one that
  // another line names too, would overwrite it.
  void checkOneFileForEachUse() {
    for (std::size_t later = 0; later < files.size(); ++later) {
      for (std::size_t earlier = 0; earlier < later; ++earlier) {
        const BoardFile& a = files[earlier];
        const BoardFile& b = files[later];
        if ((!a.output && !b.output) || a.key != b.key) continue;
        const BoardFile& subject = b.output ? b : a;
        const BoardFile& other = b.output ? a : b;
        problem(subject.host + ": configuration line " + std::to_string(subject.line) +
                " names \"" + subject.written + "\" as " + subject.what + ", but it is also " +
                describe(other));
        break;
      }
    }
  }

  // The export paths of the options: none may be a file of the board or
  // lie inside the --html directory, which is replaced as a whole, and a
  // file must be a regular file (or not there yet): a device or FIFO is
  // never replaced.
  void checkExports(const RunRequests& requests) {
    struct Export {
      const char* option;
      const std::string& path;
      bool directory;
    };
    const Export exports[] = {
        {"--json", requests.json, false},
        {"--unrecognised", requests.unrecognised, false},
        {"--html", requests.html, true},
    };
    std::string site = requests.html.empty() ? "" : realDirectory(requests.html);
    std::vector<BoardFile> named;  // the exports checked so far
    for (const Export& e : exports) {
      if (e.path.empty()) continue;
      std::string key = sameFileKey(e.path);
      std::string by = " (named by " + std::string(e.option) + ")";
      const char* notRegular = e.directory ? nullptr : notRegularFile(stage, e.path);
      if (e.path.find('\0') != std::string::npos) {
        problem(std::string(e.option) + ": the path holds a NUL byte, which no file name can hold");
        continue;
      }
      if (notRegular != nullptr) {
        problem(e.path + ": " + notRegular + by);
        continue;
      }
      auto same = std::find_if(files.begin(), files.end(),
                               [&key](const BoardFile& f) { return f.key == key; });
      auto again = std::find_if(named.begin(), named.end(),
                                [&key](const BoardFile& f) { return f.key == key; });
      if (same != files.end()) {
        problem(e.path + ": " + e.option + " names a file of the board: " + describe(*same));
      } else if (again != named.end()) {
        problem(e.path + ": " + e.option + " names the file that " + again->what + " names too");
      } else if (!e.directory && !site.empty() &&
                 (realDirectory(parentDirectory(e.path)) + "/").starts_with(site + "/")) {
        problem(e.path + ": " + e.option + " names a file inside the --html directory " +
                requests.html + ", which the export replaces as a whole");
      } else if (e.directory && !site.empty()) {
        for (const BoardFile& f : files) {
          std::string directory = realDirectory(parentDirectory(f.host));
          if (!directory.empty() && (directory + "/").starts_with(site + "/")) {
            problem(e.path + ": --html names a directory that holds " + describe(f) +
                    "; the export replaces it as a whole");
            break;
          }
        }
      } else if (!e.directory && host::isSymbolicLink(e.path)) {
        // The export would put a file in the link's place (--json
        // /dev/stdout would replace the link in /dev), as --html refuses.
        problem(e.path + ": " + e.option +
                " names a symbolic link (name the file itself: the export replaces it)");
      }
      named.push_back({e.path, 0, e.path, e.option, false, key});
    }
  }
};

// The message for an empty line that must name a path.
std::string emptyLineMessage(int line) {
  if (line == 5) {
    return std::string(kConfigurationFile) +
           ": line 5 must name the TriBBS directory, but it is empty";
  }
  return std::string(kConfigurationFile) + ": line " + std::to_string(line) +
         " must name a file of the main bulletin, but it is empty";
}

// The files of the data directory that a run reads.
std::vector<std::string> dataDirectoryInputs() {
  std::vector<std::string> names = {kConfigurationFile, kStoreFile};
  for (const char* name : phaseDataFiles()) names.push_back(name);
  names.insert(names.end(), {kNewUsersFile, kRunRecordFile});
  names.insert(names.end(), std::begin(kExclusionListFiles), std::end(kExclusionListFiles));
  return names;
}

// The files of the data directory that a run writes without reading: the
// journal and the work files.
std::vector<std::string> dataDirectoryOutputs() {
  std::vector<std::string> names = {kJournalFile};
  names.insert(names.end(), std::begin(kExtractFiles), std::end(kExtractFiles));
  names.insert(names.end(), std::begin(kRankingFiles), std::end(kRankingFiles));
  return names;
}

void addDataDirectoryFiles(Stage& stage, Checker& checker) {
  for (const std::vector<std::string>& names : {dataDirectoryInputs(), dataDirectoryOutputs()}) {
    for (const std::string& name : names) {
      std::string host = hostPath(stage, name);
      checker.files.push_back(
          {host, 0, name, "a file of the board's data directory", false, sameFileKey(host)});
    }
  }
}

void checkDataFiles(Stage& stage, Checker& checker, const RunSwitches& switches) {
  if (!mayWrite(".")) {
    checker.problem(currentDirectory() +
                    ": directory not writable (the board's data directory: the store, the data "
                    "files and the work files of a run are written there)");
  }
  // What is not a regular file is named unread, and then nothing is read.
  bool allRegular = true;
  for (const std::string& name : dataDirectoryInputs()) {
    std::string host = hostPath(stage, name);
    if (const char* notRegular = notRegularFile(stage, host)) {
      checker.problem(host + ": " + notRegular + " (a file of the board's data directory)");
      allRegular = false;
    }
  }
  if (!allRegular) return;
  for (const char* list : kExclusionListFiles) {
    std::string host = hostPath(stage, list);
    if (fileExists(stage, host) && !mayRead(host))
      checker.problem(host + ": cannot open for reading");
  }
  if (!switches.appendData) return;
  // The data files a run with "/A" reads before it writes them, each read
  // as its phase will (without "/A" the reset empties them): the store and
  // "NewUsers.dat", which the analysis reads, around those of the phases.
  auto check = [&checker](const std::function<void()>& read) {
    try {
      read();
    } catch (const Failure& failure) {
      checker.problem(failure.what());
    }
  };
  WorkPool onCaller(1);
  PhaseContext context{stage, onCaller};
  check([&] { readStats(context, DataRead::kChecked); });
  for (const PhaseSpec& phase : runPhases()) {
    if (phase.check != nullptr && !leftOutBy(phase, switches)) {
      check([&] { phase.check(phase, context); });
    }
  }
  check([&] { checkNewUsersFile(stage); });
}

// Resolves and checks the paths that the configuration names.
void checkConfiguredPaths(Checker& checker, const std::vector<std::string>& configLines,
                          const RunSwitches& switches, const RunRequests& requests) {
  auto lineText = [&configLines](int line) -> const std::string& {
    return configLines.at(static_cast<std::size_t>(line - 1));
  };
  int emptyLine = 0;
  for (const PathRule& rule : kPathRules) {
    const std::string& text = lineText(rule.line);
    if (text.empty()) {
      if (emptyLine != rule.line) {
        checker.result.paths.push_back({rule.line, "", "", false});
        checker.problem(emptyLineMessage(rule.line));
      }
      emptyLine = rule.line;
      continue;
    }
    std::string written = rule.suffix == nullptr ? text : dosJoin(text, rule.suffix);
    checker.checkPath(
        {rule.line, text, written, rule.what, rule.use, excluded(switches, rule.excludedBy)});
    if (rule.suffix == kAnalysedLog && requests.rotate) {
      checker.checkPath({rule.line, text, dosJoin(text, kAnalysedLogFolder),
                         "the folder from whose caller log --rotate removes the counted lines",
                         PathUse::kRotated, false});
    }
  }
  // Lines 6 to 20: the list bulletin of each ranked list, the line's text
  // followed by ".ANS" and ".BBS"; an empty line writes none.
  for (const PhaseSpec& phase : runPhases()) {
    if (phase.lists == nullptr) continue;
    for (const ListLine& list : phase.lists(phase)) {
      const std::string& stem = lineText(list.line);
      if (stem.empty()) continue;
      std::string what = "the list bulletin of \"" + list.title + "\"";
      for (const char* suffix : {".ANS", ".BBS"}) {
        checker.checkPath({list.line, stem, stem + suffix, what.c_str(), PathUse::kReplaced,
                           leftOutBy(phase, switches)});
      }
    }
  }
}

}  // namespace

std::string missingAnalysedLogWarning(const std::string& tribbsDirectory) {
  return dosJoin(tribbsDirectory, kAnalysedLog) +
         ": the analysed caller log is missing; it is created empty and this run counts no call "
         "(configuration line 5 names the TriBBS directory \"" +
         tribbsDirectory + "\")";
}

BoardCheck checkBoard(Stage& stage, const std::vector<std::string>& configLines,
                      const RunSwitches& switches, const RunRequests& requests) {
  Checker checker{stage};
  checkConfiguredPaths(checker, configLines, switches, requests);
  addDataDirectoryFiles(stage, checker);
  checkDataFiles(stage, checker, switches);
  checker.checkOneFileForEachUse();
  checker.checkExports(requests);
  return checker.result;
}

std::vector<std::string> checkExportPaths(Stage& stage, const RunRequests& requests) {
  if (requests.json.empty() && requests.unrecognised.empty() && requests.html.empty()) return {};
  std::vector<std::string> lines;
  try {
    lines = configurationLines(stage, kCheckedLines);
  } catch (const Failure&) {
    return {};  // the export names what it cannot read
  }
  Checker checker{stage};
  checker.checkUses = false;
  checkConfiguredPaths(checker, lines, RunSwitches{}, requests);
  addDataDirectoryFiles(stage, checker);
  checker.result.problems.clear();
  checker.checkExports(requests);
  std::vector<std::string> problems;
  for (const BoardProblem& problem : checker.result.problems) problems.push_back(problem.message);
  return problems;
}

void requireRunnableBoard(Stage& stage, const RunSwitches& switches, const RunRequests& requests) {
  BoardCheck check =
      checkBoard(stage, configurationLines(stage, kCheckedLines), switches, requests);
  if (check.problems.empty()) return;
  const BoardProblem& first = check.problems.front();
  if (first.missingMenu) {
    WorkPool onCaller(1);
    PhaseContext context{stage, onCaller};
    endRunForMissingMenu(context, first.message);
  }
  fail(first.message);
}

BoardCheck checkBoardForRun(Stage& stage, const std::vector<std::string>& args,
                            const RunRequests& requests) {
  std::string host = hostPath(stage, kConfigurationFile);
  if (const char* notRegular = notRegularFile(stage, host)) {
    BoardCheck check;
    check.paths.push_back({0, kConfigurationFile, host, true});
    check.problems.push_back({host + ": " + notRegular, false});
    return check;
  }
  if (!fileExists(stage, host)) {
    BoardCheck check;
    check.paths.push_back({0, kConfigurationFile, host, false});
    check.problems.push_back(
        {std::string(kConfigurationFile) + " not found in " + currentDirectory(), false});
    return check;
  }
  std::vector<std::string> lines;
  try {
    lines = configurationLines(stage, kCheckedLines);
  } catch (const Failure& failure) {
    BoardCheck check;
    check.paths.push_back({0, kConfigurationFile, host, true});
    check.problems.push_back({failure.what(), false});
    return check;
  }
  BoardCheck check = checkBoard(stage, lines, parseSwitches(args), requests);
  check.paths.insert(check.paths.begin(), {0, kConfigurationFile, host, true});
  return check;
}

std::string formatBoardCheck(const BoardCheck& check) {
  std::string here = currentDirectory();
  std::string out;
  for (const ConfiguredPath& path : check.paths) {
    out += path.line == 0 ? std::string() : "line " + std::to_string(path.line) + ": ";
    if (path.written.empty()) {
      out += "(empty)\n";
      continue;
    }
    out += printable(path.written);
    if (path.host.empty()) {
      out += " (not resolved)\n";
      continue;
    }
    std::string host = path.host[0] == '/' ? path.host
                       : path.host == "."  ? here
                                           : here + "/" + path.host;
    out += " -> " + printable(host) + " (" + (path.exists ? "exists" : path.whenMissing) + ")\n";
  }
  std::size_t problems = check.problems.size();
  if (problems == 0) {
    out += "A run would start.\n";
  } else {
    out += "A run would not start: " + std::to_string(problems) +
           (problems == 1 ? " problem" : " problems") + ", shown on standard error.\n";
  }
  return out;
}

}  // namespace quorvale
