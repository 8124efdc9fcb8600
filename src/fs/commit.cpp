#include "fs/commit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <set>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "common/parallel.h"
#include "fs/fault_hook.h"
#include "fs/files.h"

namespace quorvale {

namespace {

constexpr const char* kJournalHeader = "Quorvale journal 2";
// Journals of earlier versions, which cut the main log back to its length
// at the commit's start before appending.
constexpr const char* kFirstJournalHeader = "Quorvale journal 1";

bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The steps of a commit, as its journal lists them.
enum class StepKind { kPut, kDelete, kAttribute };

struct FileStep {
  StepKind kind;
  std::string target;
  int attribute = -1;
  bool addOwnerWrite = false;
};

struct Journal {
  std::vector<FileStep> files;
  std::optional<HandOverStep> handOver;
};

void requirePlainPath(const std::string& path) {
  if (path.find_first_of("\t\r\n") != std::string::npos) {
    failFile(path, "a path with a tab or a line break cannot be kept in the journal");
  }
}

std::string journalText(const Journal& journal) {
  std::string text = std::string(kJournalHeader) + "\n";
  for (const FileStep& step : journal.files) {
    requirePlainPath(step.target);
    switch (step.kind) {
      case StepKind::kPut:
        text += "put\t" + step.target + "\n";
        break;
      case StepKind::kDelete:
        text += "delete\t" + step.target + "\n";
        break;
      case StepKind::kAttribute:
        text += "attribute\t" + std::to_string(step.attribute) + "\t" +
                (step.addOwnerWrite ? "1" : "0") + "\t" + step.target + "\n";
        break;
    }
  }
  if (journal.handOver) {
    const DeferredAppend& a = journal.handOver->append;
    requirePlainPath(a.target);
    requirePlainPath(a.source);
    text += "append\t" + std::to_string(journal.handOver->targetLength) + "\t" +
            std::to_string(a.sourceLength) + "\t" + hashText(a.sourceHash) + "\t" +
            (a.removeFromSource ? "1" : "0") + "\t" + a.target + "\t" + a.source + "\n";
    if (!journal.handOver->pinned.empty()) {
      text += "pinned\t" + journal.handOver->pinned + "\n";
    }
    if (a.sourceBegin > 0) text += "from\t" + std::to_string(a.sourceBegin) + "\n";
  }
  text += "end\n";
  return text;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t stop = line.find('\t', start);
    out.push_back(line.substr(start, stop == std::string::npos ? stop : stop - start));
    if (stop == std::string::npos) return out;
    start = stop + 1;
  }
}

std::optional<std::uint64_t> number(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoull(text);
}

Journal parseJournal(const std::string& path, const std::string& text) {
  Journal journal;
  std::size_t start = 0;
  long lineNumber = 0;
  bool ended = false;
  bool firstVersion = false;
  auto damaged = [&]() {
    failFile(path, "line " + std::to_string(lineNumber) + ": not a step of a commit journal");
  };
  while (start < text.size()) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string::npos) break;  // a mark cut off by a crash
    std::string line = text.substr(start, stop - start);
    start = stop + 1;
    ++lineNumber;
    if (lineNumber == 1) {
      firstVersion = line == kFirstJournalHeader;
      if (line != kJournalHeader && !firstVersion) damaged();
      continue;
    }
    if (ended) {
      if (!journal.handOver) continue;
      if (line == kAppendedMark) journal.handOver->appended = true;
      std::vector<std::string> mark = fields(line);
      if (mark.size() == 2 && mark[0] == kCarriedMark && number(mark[1])) {
        journal.handOver->carried = *number(mark[1]);
        journal.handOver->carrying.reset();
      }
      if (mark.size() == 4 && mark[0] == kCarryingMark && number(mark[1]) && number(mark[2]) &&
          number(mark[3])) {
        journal.handOver->carrying =
            CarryIntent{*number(mark[1]), *number(mark[2]), *number(mark[3])};
      }
      if (mark.size() == 2 && mark[0] == kAtMark && number(mark[1])) {
        journal.handOver->at = *number(mark[1]);
      }
      continue;
    }
    std::vector<std::string> f = fields(line);
    if (f[0] == "end" && f.size() == 1) {
      ended = true;
    } else if (f[0] == "put" && f.size() == 2) {
      journal.files.push_back({StepKind::kPut, f[1]});
    } else if (f[0] == "delete" && f.size() == 2) {
      journal.files.push_back({StepKind::kDelete, f[1]});
    } else if (f[0] == "attribute" && f.size() == 4 && number(f[1])) {
      journal.files.push_back(
          {StepKind::kAttribute, f[3], static_cast<int>(*number(f[1])), f[2] == "1"});
    } else if (f[0] == "append" && f.size() == 7 && number(f[1]) && number(f[2]) &&
               parseHashText(f[3])) {
      journal.handOver = HandOverStep{
          DeferredAppend{f[5], f[6], *number(f[2]), *parseHashText(f[3]), f[4] == "1", ""},
          *number(f[1]), "", false, firstVersion};
    } else if (f[0] == "pinned" && f.size() == 2 && journal.handOver) {
      journal.handOver->pinned = f[1];
    } else if (f[0] == "from" && f.size() == 2 && journal.handOver && number(f[1])) {
      journal.handOver->append.sourceBegin = *number(f[1]);
    } else {
      damaged();
    }
  }
  if (!ended) damaged();
  return journal;
}

// Writes the journal beside its place, syncs it and renames it into place:
// from then on `committed` is called and the commit can only be completed.
// Last its directory is synced.
template <typename Committed>
void writeJournal(const std::string& path, const std::string& text, Committed&& committed) {
  std::string temporary = path + kTemporarySuffix;
  int fd = createMarkedTemporary(temporary, 0644);
  if (fd < 0) failFile(path, reason("cannot create"));
  struct Closer {
    int fd;
    const std::string& temporary;
    bool done = false;
    ~Closer() {
      if (fd >= 0) ::close(fd);
      if (!done) ::unlink(temporary.c_str());
    }
  } closer{fd, temporary};
  writeAll(fd, path, text.data(), text.size());
  if (faultySync(fd) != 0) failFile(path, reason("cannot sync"));
  ::close(std::exchange(closer.fd, -1));
  if (faultyRename(temporary.c_str(), path.c_str()) != 0) failFile(path, reason("cannot replace"));
  closer.done = true;
  committed();
  syncDirectory(parentDirectory(path));
}

// Adds a mark line after the journal's end line, synced.
void markJournal(const std::string& path, const std::string& text) {
  int fd = faultyOpen(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC, 0);
  if (fd < 0) failFile(path, reason("cannot open for appending"));
  std::string mark = text + "\n";
  writeAll(fd, path, mark.data(), mark.size());
  int synced = faultySync(fd);
  ::close(fd);
  if (synced != 0) failFile(path, reason("cannot sync"));
}

// Syncs the file at `path`, which holds the content of `target`.
void syncFile(const std::string& path, const std::string& target) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) failFile(target, reason("cannot open"));
  int synced = faultySync(fd);
  ::close(fd);
  if (synced != 0) failFile(target, reason("cannot sync"));
}

// Sets the attribute of a step and syncs its file: a directory's sync does
// not make a file's attribute durable.
void applyAttribute(const FileStep& step) {
  struct stat info;
  if (::stat(step.target.c_str(), &info) != 0) return;
  Stage place = Stage::inPlace();
  setDosAttribute(place, step.target, step.attribute);
  if (step.addOwnerWrite && (info.st_mode & S_IWUSR) == 0 &&
      faultyChmod(step.target.c_str(), (info.st_mode & 07777) | S_IWUSR) != 0) {
    failFile(step.target, reason("cannot make writable"));
  }
  syncFile(step.target, step.target);
}

// A step (when given) handed to `pool` to run beside the caller's own:
// however the caller's part ends, the step has ended first, and finish()
// throws its failure.
struct BesideStep {
  WorkPool& pool;
  TaskLine line{1};
  std::exception_ptr failure;

  BesideStep(WorkPool& on, const std::function<void()>& step) : pool(on) {
    if (!step) return;
    handTask(pool, line, [this, step] {
      try {
        step();
      } catch (...) {
        failure = std::current_exception();
      }
    });
  }
  ~BesideStep() { waitForLine(pool, line); }
  BesideStep(const BesideStep&) = delete;
  BesideStep& operator=(const BesideStep&) = delete;

  void finish() {
    waitForLine(pool, line);
    if (failure) std::rethrow_exception(failure);
  }
};

// Runs the hand-over, with `beside` (when given) handed to `pool`
// meanwhile; the hand-over's failure counts first.
CommitReport handOverBeside(WorkPool& pool, const std::string& journalPath, const Journal& journal,
                            bool recovering, const std::function<void()>& beside) {
  BesideStep step(pool, beside);
  CommitReport report;
  if (journal.handOver) {
    report.bytesLeftInSource =
        handOver(pool, *journal.handOver, journalPath, recovering,
                 [&journalPath](const std::string& mark) { markJournal(journalPath, mark); });
  }
  step.finish();
  return report;
}

// Carries out a journal whose commit point has passed. `recovering`: a
// step may have been done already by the run that wrote it. `beside`: see
// commitStage().
CommitReport applyJournal(WorkPool& pool, const std::string& journalPath, const Journal& journal,
                          bool recovering, const std::function<void()>& beside = {}) {
  std::set<std::string> directories;
  for (const FileStep& step : journal.files) {
    directories.insert(parentDirectory(step.target));
    switch (step.kind) {
      case StepKind::kPut: {
        std::string staged = stagedName(step.target);
        if (recovering && !exists(staged)) break;  // put in place before
        if (faultyRename(staged.c_str(), step.target.c_str()) != 0) {
          failFile(step.target, reason("cannot replace"));
        }
        unmarkPlaced(step.target);
        break;
      }
      case StepKind::kDelete:
        if (faultyUnlink(step.target.c_str()) != 0 && errno != ENOENT) {
          failFile(step.target, reason("cannot delete"));
        }
        break;
      case StepKind::kAttribute:
        applyAttribute(step);
        break;
    }
  }
  for (const std::string& directory : directories) syncDirectory(directory);

  CommitReport report = handOverBeside(pool, journalPath, journal, recovering, beside);
  // The last step, not waited for: should the removal be lost, the next run
  // completes the commit once more, which changes nothing.
  if (faultyUnlink(journalPath.c_str()) != 0) failFile(journalPath, reason("cannot delete"));
  return report;
}

// Syncs the staged files not yet synced, side by side: each waits mostly
// for the disk. The first failure in the stage's order stops the commit.
// The stage's lock must be held.
void syncStagedFiles(WorkPool& pool, std::vector<StagedEntry>& entries) {
  std::vector<StagedEntry*> unsynced;
  for (StagedEntry& entry : entries) {
    if (entry.state == StagedState::kStaged && !entry.synced) unsynced.push_back(&entry);
  }
  std::vector<std::exception_ptr> failures(unsynced.size());
  runInOrder(
      pool, unsynced.size(), pool.jobs, unsynced.size(),
      [&](std::size_t i) {
        try {
          syncFile(stagedName(unsynced[i]->target), unsynced[i]->target);
        } catch (...) {
          failures[i] = std::current_exception();
        }
      },
      [&](std::size_t i) {
        if (failures[i]) std::rethrow_exception(failures[i]);
        unsynced[i]->synced = true;
      });
}

}  // namespace

CommitReport commitStage(Stage& stage, WorkPool& pool, const std::optional<DeferredAppend>& append,
                         const std::function<void()>& besidePlaced) {
  Journal journal;
  // The counted bytes are checked beside the syncs.
  BesideStep check(pool, append ? std::function<void()>([&append] {
                     requireRotatableSource(*append);
                     requireCountedBytes(*append);
                   })
                                : std::function<void()>());
  stage.withEntries([&](std::vector<StagedEntry>& entries) {
    syncStagedFiles(pool, entries);
    std::set<std::string> directories;
    for (StagedEntry& entry : entries) {
      switch (entry.state) {
        case StagedState::kStaged:
          directories.insert(parentDirectory(entry.target));
          journal.files.push_back({StepKind::kPut, entry.target});
          break;
        case StagedState::kDeleted:
          journal.files.push_back({StepKind::kDelete, entry.target});
          break;
        case StagedState::kUntouched:
          if (entry.attribute >= 0) {
            journal.files.push_back(
                {StepKind::kAttribute, entry.target, entry.attribute, entry.addOwnerWrite});
          }
          break;
      }
    }
    if (append) {
      journal.handOver = HandOverStep{*append, appendPosition(append->target), append->pinned};
      if (!append->pinned.empty()) directories.insert(parentDirectory(append->pinned));
    }
    for (const std::string& directory : directories) syncDirectory(directory);
  });
  check.finish();
  bool committed = false;
  try {
    writeJournal(stage.journal(), journalText(journal), [&stage, &committed] {
      stage.markCommitted();
      committed = true;
    });
    return applyJournal(pool, stage.journal(), journal, false, besidePlaced);
  } catch (const Failure& failure) {
    if (!committed) throw;
    throw Failure(std::string(failure.what()) + " (the next run completes this run)",
                  failure.exitCode);
  }
}

namespace {

// Stops the run when a step of the journal names a file outside the
// directories (a journal this program did not write).
void requireStepsWithin(const std::string& journalPath, const Journal& journal,
                        const std::vector<std::string>& directories) {
  std::string here = currentDirectory();
  std::set<std::string> allowed;
  for (const std::string& directory : directories) allowed.insert(normalisedPath(here, directory));
  std::vector<std::string> files;
  for (const FileStep& step : journal.files) files.push_back(step.target);
  if (journal.handOver) {
    files.push_back(journal.handOver->append.target);
    files.push_back(journal.handOver->append.source);
    if (!journal.handOver->pinned.empty()) files.push_back(journal.handOver->pinned);
  }
  for (const std::string& file : files) {
    if (allowed.count(normalisedPath(here, parentDirectory(file))) != 0) continue;
    failFile(journalPath, "a step names " + file +
                              ", outside the board's directories; the commit is not completed "
                              "(remove the journal to go on without it)");
  }
}

}  // namespace

bool completeUnfinishedCommit(WorkPool& pool, const std::string& journalPath,
                              const std::vector<std::string>& directories) {
  if (!exists(journalPath)) return false;
  Journal journal = parseJournal(journalPath, readWholeFile(journalPath));
  if (!directories.empty()) requireStepsWithin(journalPath, journal, directories);
  // The interrupted run may have been stopped before the journal reached
  // the disk: it does, with its name, before any of its steps is redone.
  syncFile(journalPath, journalPath);
  syncDirectory(parentDirectory(journalPath));
  applyJournal(pool, journalPath, journal, true);
  return true;
}

}  // namespace quorvale
