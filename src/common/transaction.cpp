#include "common/transaction.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/discard.h"
#include "common/failure.h"
#include "common/fault_hook.h"
#include "common/files.h"
#include "common/parallel.h"
#include "common/text_copy.h"
#include "common/text_reader.h"

namespace quorvale {

namespace {

constexpr const char* kJournalHeader = "Quorvale journal 2";
// Journals of earlier versions, which cut the main log back to its length
// at the commit's start before appending.
constexpr const char* kFirstJournalHeader = "Quorvale journal 1";
constexpr const char* kAppendedMark = "appended";
// Where the hand-over's first byte goes in the main log, marked (and
// synced) before it writes any.
constexpr const char* kAtMark = "at";
// The rotation's marks: how many bytes of the old log the new one holds,
// once when it takes the old one's place and again after the bytes that
// reached the old one meanwhile were carried over.
constexpr const char* kCarriedMark = "carried";

enum class Phase { kNone, kStaging, kCommitted };

struct Entry {
  std::string target;  // as the file layer named it
  StagedState state = StagedState::kUntouched;
  bool synced = true;
  int attribute = -1;  // for an untouched file
  bool addOwnerWrite = false;
};

struct Registry {
  std::mutex mutex;
  Phase phase = Phase::kNone;
  std::string journal;
  std::string directory;  // the current directory when the transaction began
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::size_t> index;  // normalised path -> entry
  std::vector<std::string> pinned;                     // pinFile()
  std::size_t discarded = 0;                           // staged copies discarded
};

Registry& registry() {
  static Registry r;
  return r;
}

// The absolute form of a path with "." and ".." taken out, so that two
// spellings of one file share an entry.
std::string normalised(const std::string& directory, const std::string& path) {
  std::string full = !path.empty() && path[0] == '/' ? path : directory + "/" + path;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= full.size()) {
    std::size_t stop = full.find('/', start);
    if (stop == std::string::npos) stop = full.size();
    std::string part = full.substr(start, stop - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = stop + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

// The entry of a path, created when `create`; nullptr when there is none.
// The registry's mutex must be held.
Entry* entryOf(Registry& r, const std::string& path, bool create) {
  std::string key = normalised(r.directory, path);
  auto found = r.index.find(key);
  if (found != r.index.end()) return &r.entries[found->second];
  if (!create) return nullptr;
  r.index.emplace(key, r.entries.size());
  r.entries.push_back(Entry{path});
  return &r.entries.back();
}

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
  std::optional<DeferredAppend> append;
  std::uint64_t targetLength = 0;   // of the append's target before it
  std::string pinned;               // a second name of the source's file; empty: none
  bool appended = false;            // the journal says the append was done
  bool firstVersion = false;        // written by an earlier version (kFirstJournalHeader)
  std::optional<std::uint64_t> at;  // the "at" mark: where the append began
  // The last "carried" mark: the bytes of the old source that the rotated
  // one holds; 0: none.
  std::uint64_t carried = 0;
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
  if (journal.append) {
    const DeferredAppend& a = *journal.append;
    requirePlainPath(a.target);
    requirePlainPath(a.source);
    text += "append\t" + std::to_string(journal.targetLength) + "\t" +
            std::to_string(a.sourceLength) + "\t" + hashText(a.sourceHash) + "\t" +
            (a.removeFromSource ? "1" : "0") + "\t" + a.target + "\t" + a.source + "\n";
    if (!journal.pinned.empty()) text += "pinned\t" + journal.pinned + "\n";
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
      journal.firstVersion = line == kFirstJournalHeader;
      if (line != kJournalHeader && !journal.firstVersion) damaged();
      continue;
    }
    if (ended) {
      if (line == kAppendedMark) journal.appended = true;
      std::vector<std::string> mark = fields(line);
      if (mark.size() == 2 && mark[0] == kCarriedMark && number(mark[1])) {
        journal.carried = *number(mark[1]);
      }
      if (mark.size() == 2 && mark[0] == kAtMark && number(mark[1])) {
        journal.at = *number(mark[1]);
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
      journal.targetLength = *number(f[1]);
      journal.append =
          DeferredAppend{f[5], f[6], *number(f[2]), *parseHashText(f[3]), f[4] == "1", ""};
    } else if (f[0] == "pinned" && f.size() == 2 && journal.append) {
      journal.pinned = f[1];
    } else if (f[0] == "from" && f.size() == 2 && journal.append && number(f[1])) {
      journal.append->sourceBegin = *number(f[1]);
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

// Threads of the hand-over at most: the writes into the one target file
// wait for each other in the kernel, and more threads only spin there.
constexpr unsigned kHandOverJobs = 4;

// Where in the main log the append goes: `at`, cut back there first when
// `cutBack`; `atTheEnd`: after everything the log holds when the append
// begins, a place that appendLines() finds and marks in the journal.
struct AppendPlace {
  bool atTheEnd = true;
  std::uint64_t at = 0;
  bool cutBack = false;
};

// Opens the main log after everything it holds (a Ctrl-Z in its last 128
// bytes overwritten: the log is cut back to it), a place marked in the
// journal before the log is made or a byte written there; should another
// writer add to the log meanwhile, the end is found and marked again.
OutputFile openAtTheEnd(const std::string& target, const std::string& journalPath) {
  std::optional<OutputFile> out;
  while (true) {
    struct stat info;
    std::uint64_t before = ::stat(target.c_str(), &info) == 0 ? info.st_size : 0;
    std::uint64_t at = std::min(appendPosition(target), before);
    markJournal(journalPath, std::string(kAtMark) + "\t" + std::to_string(at));
    if (!out) out.emplace(OutputFile::appendAt(target, 0, false));
    if (out->fileSize() != before) continue;
    if (at < before) {
      out->cutTo(at);
    } else {
      out->moveTo(at);
    }
    return std::move(*out);
  }
}

// The counted lines of the source go into the target at `place`, by the
// rule of DeferredAppend; stretches that need no change are written as they
// stand, checked and written on up to kHandOverJobs of the run's threads
// (text_copy.h), in room set aside for them at once.
void appendLines(const DeferredAppend& append, const AppendPlace& place,
                 const std::string& journalPath) {
  OutputFile out = place.atTheEnd ? openAtTheEnd(append.target, journalPath)
                                  : OutputFile::appendAt(append.target, place.at, place.cutBack);
  if (append.sourceLength > append.sourceBegin) {
    appendDosText(append.source, append.source, out, runPool(), kHandOverJobs, kStretchBytes,
                  append.sourceLength, append.sourceBegin);
  }
  out.commit();
}

// Adds to the rotated source at `path` the bytes of the old file `in` from
// `from` on (those that reached it after the copy was taken), and marks in
// the journal how far the new file holds the old one's bytes.
std::uint64_t carryOver(int in, const std::string& path, std::uint64_t from,
                        const std::string& journalPath) {
  struct stat after;
  if (::fstat(in, &after) != 0 || static_cast<std::uint64_t>(after.st_size) <= from) return from;
  int late = faultyOpen(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC, 0);
  if (late < 0) failFile(path, reason("cannot open for appending"));
  std::vector<char> chunk(static_cast<std::size_t>(after.st_size) - from);
  std::size_t got = 0;
  while (got < chunk.size()) {
    ssize_t n = ::pread(in, chunk.data() + got, chunk.size() - got, static_cast<off_t>(from + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // One write: a kill leaves the bytes carried over whole or not at all.
  writeAll(late, path, chunk.data(), got);
  int synced = faultySync(late);
  ::close(late);
  if (synced != 0) failFile(path, reason("cannot sync"));
  markJournal(journalPath, std::string(kCarriedMark) + "\t" + std::to_string(from + got));
  return from + got;
}

// How long the rotation waits for a writer that opened the old file before
// the new one took its name: looked at every kWriterPoll, at most
// kWriterPolls times.
constexpr auto kWriterPoll = std::chrono::milliseconds(10);
constexpr int kWriterPolls = 100;

// Carries over what reaches the old file `in` from `from` on (carryOver()),
// again while a writer holds it open (one that opened it before it lost its
// name may still write), and once more after that writer closed it.
std::uint64_t carryOverLateBytes(int in, const std::string& path, std::uint64_t from,
                                 const std::string& journalPath) {
  std::uint64_t carried = carryOver(in, path, from, journalPath);
  for (int polls = 0; polls < kWriterPolls && heldOpenForWriting(in); ++polls) {
    std::this_thread::sleep_for(kWriterPoll);
    carried = carryOver(in, path, carried, journalPath);
  }
  return carryOver(in, path, carried, journalPath);
}

// Removes the first `length` bytes of a file: the rest is copied to a
// temporary file that takes its place. Bytes that reach the old file while
// this happens are added to the new one; the journal's "carried" marks say
// how far, so that a run that completes the commit carries over the rest.
std::uint64_t removeLeadingBytes(const std::string& path, std::uint64_t length,
                                 const std::string& journalPath) {
  int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) failFile(path, reason("cannot open for reading"));
  struct stat info;
  if (::fstat(in, &info) != 0) {
    ::close(in);
    failFile(path, reason("cannot read"));
  }
  std::string temporary = path + kTemporarySuffix;
  int out = createMarkedTemporary(temporary, info.st_mode & 07777);
  if (out < 0) {
    ::close(in);
    failFile(path, reason("cannot create"));
  }
  std::vector<char> chunk(1 << 16);
  auto copyFrom = [&](int to, std::uint64_t offset) {
    while (true) {
      ssize_t n = ::pread(in, chunk.data(), chunk.size(), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failFile(path, reason("read error"));
      if (n == 0) return offset;
      writeAll(to, path, chunk.data(), static_cast<std::size_t>(n));
      offset += static_cast<std::uint64_t>(n);
    }
  };
  std::uint64_t copied;
  try {
    copied = copyFrom(out, length);
    (void)::fchown(out, info.st_uid, info.st_gid);
    (void)::fchmod(out, info.st_mode & 07777);  // the umask left out
    copyDosAttribute(in, out);
    if (faultySync(out) != 0) failFile(path, reason("cannot sync"));
    ::close(std::exchange(out, -1));
    markJournal(journalPath, std::string(kCarriedMark) + "\t" + std::to_string(copied));
    if (faultyRename(temporary.c_str(), path.c_str()) != 0)
      failFile(path, reason("cannot replace"));
    unmarkPlaced(path);
  } catch (...) {
    if (out >= 0) ::close(out);
    ::unlink(temporary.c_str());
    ::close(in);
    throw;
  }
  syncDirectory(parentDirectory(path));
  // A writer that had the old file open may have added to it meanwhile.
  try {
    copied = carryOverLateBytes(in, path, copied, journalPath);
  } catch (...) {
    ::close(in);
    throw;
  }
  ::close(in);
  return copied - length;
}

// Sets the attribute of a step and syncs its file: a directory's sync does
// not make a file's attribute durable.
void applyAttribute(const FileStep& step) {
  struct stat info;
  if (::stat(step.target.c_str(), &info) != 0) return;
  setDosAttribute(step.target, step.attribute);
  if (step.addOwnerWrite && (info.st_mode & S_IWUSR) == 0 &&
      faultyChmod(step.target.c_str(), (info.st_mode & 07777) | S_IWUSR) != 0) {
    failFile(step.target, reason("cannot make writable"));
  }
  syncFile(step.target, step.target);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Whether the main log holds from `at` on nothing but the bytes of the
// append's text as they stand, each in its place, or the zeros of room set
// aside and not yet written: what a run killed while it appended there
// leaves. `append.source` names the file to read.
bool holdsOnlyTheAppend(const DeferredAppend& append, std::uint64_t at) {
  int target = ::open(append.target.c_str(), O_RDONLY | O_CLOEXEC);
  int source = ::open(append.source.c_str(), O_RDONLY | O_CLOEXEC);
  bool holds = target >= 0 && source >= 0;
  std::vector<char> ours(1 << 16);
  std::vector<char> theirs(ours.size());
  for (std::uint64_t done = 0; holds && append.sourceBegin + done < append.sourceLength;) {
    std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(ours.size(), append.sourceLength - append.sourceBegin - done));
    ssize_t got = ::pread(target, theirs.data(), want, static_cast<off_t>(at + done));
    if (got <= 0) break;  // the end of the log
    std::size_t n = static_cast<std::size_t>(got);
    holds = ::pread(source, ours.data(), n, static_cast<off_t>(append.sourceBegin + done)) == got;
    for (std::size_t i = 0; holds && i < n; ++i) holds = theirs[i] == ours[i] || theirs[i] == 0;
    done += n;
  }
  if (target >= 0) ::close(target);
  if (source >= 0) ::close(source);
  return holds;
}

// Where the append of a journal goes. A run that finds the journal's "at"
// mark writes the night again from there, in place: over what it wrote
// before, in the room it set aside, so that what another writer added
// after that room stays; a night copied line by line (one that needs a
// change) is written again from the mark with the log cut back there. Room
// never set aside (a kill between the mark and the first write, and
// another writer's bytes there since), or no mark: the night goes at the
// end, found and marked anew. A journal of an earlier version cuts the main
// log back to its length at the commit's start, as that version did.
AppendPlace placeOfAppend(const Journal& journal, const DeferredAppend& append) {
  if (journal.firstVersion && !journal.at) return {false, journal.targetLength, true};
  if (!journal.at) return {};
  if (holdsOnlyTheAppend(append, *journal.at)) return {false, *journal.at, false};
  if (!dosTextStands(append.source, append.sourceLength, append.sourceBegin)) {
    return {false, *journal.at, true};
  }
  return {};
}

// The name the counted bytes of an append are read by: the pinned name,
// else the run's own name of the file it read (DeferredAppend::counted),
// else the source (a run that completes a commit without a pinned name).
const std::string& countedName(const DeferredAppend& a, const std::string& pinned) {
  if (!pinned.empty()) return pinned;
  return a.counted.empty() ? a.source : a.counted;
}

// Stops the run unless the bytes to be appended are still those counted:
// the first `sourceLength` bytes read by `name` have the hash of the append.
void requireCountedBytes(const DeferredAppend& a, const std::string& name) {
  if (a.sourceLength == 0 || hashFilePrefix(name, a.sourceLength) == a.sourceHash) return;
  failFile(a.source, "no longer holds the " + std::to_string(a.sourceLength) +
                         " bytes this run counted (it was written over while the run read "
                         "it); nothing was changed, and the next run counts it again");
}

// The append of a journal and the removal of the counted bytes from its
// source. The lines are read through the pinned name when there is one, so
// that a source replaced meanwhile (a new log put in its place) still gives
// the bytes that were counted; the bytes are removed only from the file
// that was counted, and only once (the removal gives the source a new file).
// Without a pinned name the hash of the source's first bytes tells whether
// they still stand there.
CommitReport handOver(const std::string& journalPath, const Journal& journal, bool recovering) {
  const DeferredAppend& a = *journal.append;
  CommitReport report;
  bool pinned = !journal.pinned.empty();
  if (pinned && !exists(journal.pinned)) return report;  // all done but the journal's removal
  // Whether the counted bytes can still be read, through the pinned name
  // if there is one: a run that completes a commit checks their hash (the
  // run that counted them checked it before its commit point).
  const std::string& from = countedName(a, journal.pinned);
  bool readable =
      !recovering || a.sourceLength == 0 || hashFilePrefix(from, a.sourceLength) == a.sourceHash;
  // Whether the source is still the file counted, with those bytes at its start.
  bool standing = readable && (from == a.source || sameFile(a.source, from));
  if (!journal.appended) {
    if (!readable) {
      failFile(a.source,
               "the unfinished run cannot be completed: the file no longer begins "
               "with the " +
                   std::to_string(a.sourceLength) + " bytes that run read (remove " + journalPath +
                   " to go on without it)");
    }
    DeferredAppend copy = a;
    copy.source = from;
    // A main log that the append made (or that the interrupted run may
    // have made) keeps its name before the mark says that it holds the
    // counted bytes.
    bool created = recovering || !exists(a.target);
    appendLines(copy, placeOfAppend(journal, copy), journalPath);
    if (created) syncDirectory(parentDirectory(a.target));
    markJournal(journalPath, kAppendedMark);
  }
  if (a.removeFromSource && a.sourceLength > 0 && standing) {
    report.bytesLeftInSource = removeLeadingBytes(a.source, a.sourceLength, journalPath);
  } else if (a.removeFromSource && recovering) {
    // The rotated log took the old one's place: what reached the old one
    // after the copy (kept by the pinned name) is carried over, and the new
    // log's name reaches the disk before the journal goes.
    if (pinned && journal.carried > 0) {
      int in = ::open(journal.pinned.c_str(), O_RDONLY | O_CLOEXEC);
      if (in < 0) failFile(journal.pinned, reason("cannot open for reading"));
      try {
        carryOverLateBytes(in, a.source, journal.carried, journalPath);
      } catch (...) {
        ::close(in);
        throw;
      }
      ::close(in);
    }
    syncDirectory(parentDirectory(a.source));
  }
  if (pinned && faultyUnlink(journal.pinned.c_str()) != 0 && errno != ENOENT) {
    failFile(journal.pinned, reason("cannot delete"));
  }
  return report;
}

// A step (when given) handed to the run's pool to run beside the caller's
// own: however the caller's part ends, the step has ended first, and
// finish() throws its failure.
struct BesideStep {
  WorkPool& pool = runPool();
  TaskLine line{1};
  std::exception_ptr failure;

  explicit BesideStep(const std::function<void()>& step) {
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

// Runs the hand-over, with `beside` (when given) handed to the run's pool
// meanwhile; the hand-over's failure counts first.
CommitReport handOverBeside(const std::string& journalPath, const Journal& journal, bool recovering,
                            const std::function<void()>& beside) {
  BesideStep step(beside);
  CommitReport report;
  if (journal.append) report = handOver(journalPath, journal, recovering);
  step.finish();
  return report;
}

// Carries out a journal whose commit point has passed. `recovering`: a
// step may have been done already by the run that wrote it. `beside`: see
// commitTransaction().
CommitReport applyJournal(const std::string& journalPath, const Journal& journal, bool recovering,
                          const std::function<void()>& beside = {}) {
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

  CommitReport report = handOverBeside(journalPath, journal, recovering, beside);
  // The last step, not waited for: should the removal be lost, the next run
  // completes the commit once more, which changes nothing.
  if (faultyUnlink(journalPath.c_str()) != 0) failFile(journalPath, reason("cannot delete"));
  return report;
}

std::string readWhole(const std::string& path) {
  int fd = openRegularForReading(path, path);
  if (fd < 0) failFile(path, reason("cannot open for reading"));
  std::string text;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      failFile(path, reason("read error"));
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace

void beginTransaction(const std::string& journalPath) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.mutex);
  r.phase = Phase::kStaging;
  r.journal = journalPath;
  r.directory = currentDirectory();
  r.entries.clear();
  r.index.clear();
  r.pinned.clear();
}

bool transactionStaging() {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.mutex);
  return r.phase == Phase::kStaging;
}

void endTransaction() {
  Registry& r = registry();
  std::unique_lock<std::mutex> hold(r.mutex);
  if (r.phase == Phase::kStaging) {
    for (const Entry& entry : r.entries) {
      if (entry.state == StagedState::kStaged) (void)faultyUnlink(stagedName(entry.target).c_str());
    }
    for (const std::string& name : r.pinned) (void)faultyUnlink(name.c_str());
  }
  r.phase = Phase::kNone;
  r.entries.clear();
  r.index.clear();
  r.pinned.clear();
  hold.unlock();
  finishDiscards();
}

namespace {

// Syncs the staged files not yet synced, side by side: each waits mostly
// for the disk. The first failure in the registry's order stops the commit.
// The registry's mutex must be held.
void syncStagedFiles(Registry& r) {
  std::vector<Entry*> unsynced;
  for (Entry& entry : r.entries) {
    if (entry.state == StagedState::kStaged && !entry.synced) unsynced.push_back(&entry);
  }
  std::vector<std::exception_ptr> failures(unsynced.size());
  runInOrder(
      runPool(), unsynced.size(), runPool().jobs, unsynced.size(),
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

CommitReport commitTransaction(const std::optional<DeferredAppend>& append,
                               const std::function<void()>& besidePlaced) {
  Registry& r = registry();
  Journal journal;
  // The counted bytes are checked beside the syncs.
  BesideStep check(append ? std::function<void()>([&append] {
    requireCountedBytes(*append, countedName(*append, append->pinned));
  })
                          : std::function<void()>());
  {
    std::lock_guard<std::mutex> hold(r.mutex);
    syncStagedFiles(r);
    std::set<std::string> directories;
    for (Entry& entry : r.entries) {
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
      journal.append = append;
      journal.targetLength = appendPosition(append->target);
      journal.pinned = append->pinned;
      if (!journal.pinned.empty()) directories.insert(parentDirectory(journal.pinned));
    }
    for (const std::string& directory : directories) syncDirectory(directory);
  }
  check.finish();
  bool committed = false;
  try {
    writeJournal(r.journal, journalText(journal), [&r, &committed] {
      std::lock_guard<std::mutex> hold(r.mutex);
      r.phase = Phase::kCommitted;
      committed = true;
    });
    return applyJournal(r.journal, journal, false, besidePlaced);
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
  for (const std::string& directory : directories) allowed.insert(normalised(here, directory));
  std::vector<std::string> files;
  for (const FileStep& step : journal.files) files.push_back(step.target);
  if (journal.append) {
    files.push_back(journal.append->target);
    files.push_back(journal.append->source);
  }
  if (!journal.pinned.empty()) files.push_back(journal.pinned);
  for (const std::string& file : files) {
    if (allowed.count(normalised(here, parentDirectory(file))) != 0) continue;
    failFile(journalPath, "a step names " + file +
                              ", outside the board's directories; the commit is not completed "
                              "(remove the journal to go on without it)");
  }
}

}  // namespace

bool completeUnfinishedCommit(const std::string& journalPath,
                              const std::vector<std::string>& directories) {
  if (!exists(journalPath)) return false;
  Journal journal = parseJournal(journalPath, readWhole(journalPath));
  if (!directories.empty()) requireStepsWithin(journalPath, journal, directories);
  // The interrupted run may have been stopped before the journal reached
  // the disk: it does, with its name, before any of its steps is redone.
  syncFile(journalPath, journalPath);
  syncDirectory(parentDirectory(journalPath));
  applyJournal(journalPath, journal, true);
  return true;
}

namespace {

// A temporary file of held output (held_output.h), or a staged copy being
// discarded (recordDeletion()): ".qvtmp" and a number.
bool isHeldTemporaryName(std::string_view name) {
  std::size_t at = name.rfind(kTemporarySuffix);
  if (at == std::string_view::npos) return false;
  std::string_view number = name.substr(at + std::strlen(kTemporarySuffix));
  return !number.empty() &&
         std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `path` (with status `info`) is a pinned name (pinFile()) that is
// still a second name of the file it is named after: removing it loses
// nothing.
bool secondNameOf(const std::string& path, const struct stat& info) {
  std::string_view pinned = kPinnedSuffix;
  if (!std::string_view(path).ends_with(pinned)) return false;
  std::string original = path.substr(0, path.size() - pinned.size());
  struct stat other;
  return ::lstat(original.c_str(), &other) == 0 && other.st_dev == info.st_dev &&
         other.st_ino == info.st_ino;
}

}  // namespace

void removeLeftovers(const std::string& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name.ends_with(kTemporarySuffix) || name.ends_with(kStagedSuffix) ||
        name.ends_with(kPinnedSuffix) || isHeldTemporaryName(name)) {
      names.emplace_back(name);
    }
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  Registry& r = registry();
  for (const std::string& name : names) {
    std::string path = directory == "." ? name : directory + "/" + name;
    std::string target = path.substr(0, path.size() - std::strlen(kStagedSuffix));
    bool ours;
    {
      std::lock_guard<std::mutex> hold(r.mutex);
      Entry* e = r.phase == Phase::kStaging ? entryOf(r, target, false) : nullptr;
      ours = e != nullptr && e->state == StagedState::kStaged;
    }
    struct stat info;
    if (ours || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // Only what is the program's own goes: a temporary or staged file that
    // carries its mark, a pinned name that is still a second name of its
    // file. A foreign file of such a name stays.
    if (!markedTemporary(path) && !secondNameOf(path, info)) continue;
    if (faultyUnlink(path.c_str()) != 0 && errno != ENOENT) {
      failFile(path, reason("cannot delete"));
    }
  }
}

std::string pinFile(const std::string& path) {
  std::string pinned = path + kPinnedSuffix;
  if (faultyUnlink(pinned.c_str()) != 0 && errno != ENOENT) {
    failFile(pinned, reason("cannot delete"));
  }
  if (faultyLink(path.c_str(), pinned.c_str()) != 0) {
    if (errno == EIO || errno == ENOSPC) failFile(pinned, reason("cannot link"));
    return "";  // no hard links here
  }
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.mutex);
  r.pinned.push_back(pinned);
  return pinned;
}

StagedState stagedState(const std::string& path) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.mutex);
  if (r.phase != Phase::kStaging) return StagedState::kUntouched;
  Entry* e = entryOf(r, path, false);
  return e == nullptr ? StagedState::kUntouched : e->state;
}

std::string stagedName(const std::string& path) {
  return path + kStagedSuffix;
}

void recordStaged(const std::string& path, bool synced) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.mutex);
  Entry* e = entryOf(r, path, true);
  e->state = StagedState::kStaged;
  e->synced = synced;
  e->attribute = -1;
  e->addOwnerWrite = false;
}

void recordDeletion(const std::string& path) {
  Registry& r = registry();
  std::unique_lock<std::mutex> hold(r.mutex);
  Entry* e = entryOf(r, path, true);
  if (e->state == StagedState::kStaged) {
    // The staged copy goes first, out of the way under a name of its own
    // and then deleted beside the rest of the run (discard.h); should the
    // renaming fail, the entry keeps it, so that ending the transaction
    // removes it.
    std::string staged = stagedName(e->target);
    std::string discarded = staged + kTemporarySuffix + std::to_string(++r.discarded);
    if (faultyRename(staged.c_str(), discarded.c_str()) == 0) {
      discardFile(discarded);
    } else if (errno != ENOENT) {
      failFile(path, reason("cannot delete"));
    }
  }
  e->state = StagedState::kDeleted;
  e->attribute = -1;
  e->addOwnerWrite = false;
}

void recordAttribute(const std::string& path, int value, bool addOwnerWrite) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.mutex);
  Entry* e = entryOf(r, path, true);
  e->attribute = value;
  e->addOwnerWrite = e->addOwnerWrite || addOwnerWrite;
}

int recordedAttribute(const std::string& path) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.mutex);
  if (r.phase != Phase::kStaging) return -1;
  Entry* e = entryOf(r, path, false);
  return e == nullptr || e->state != StagedState::kUntouched ? -1 : e->attribute;
}

}  // namespace quorvale
