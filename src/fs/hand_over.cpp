#include "fs/hand_over.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "common/parallel.h"
#include "fs/fault_hook.h"
#include "fs/files.h"
#include "fs/text_copy.h"
#include "fs/unique_fd.h"

namespace quorvale {

namespace {

bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// Threads of the hand-over at most: the writes into the one target file
// wait for each other in the kernel, and more threads only spin there.
constexpr unsigned kHandOverJobs = 4;

using Mark = std::function<void(const std::string&)>;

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
// journal through `mark` before the log is made or a byte written there;
// should another writer add to the log meanwhile, the end is found and
// marked again.
OutputFile openAtTheEnd(const std::string& target, const Mark& mark) {
  std::optional<OutputFile> out;
  while (true) {
    struct stat info;
    std::uint64_t before = ::stat(target.c_str(), &info) == 0 ? info.st_size : 0;
    std::uint64_t at = std::min(appendPosition(target), before);
    mark(std::string(kAtMark) + "\t" + std::to_string(at));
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
// stand, checked and written on up to kHandOverJobs threads of `pool`
// (text_copy.h), in room set aside for them at once.
void appendLines(WorkPool& pool, const DeferredAppend& append, const AppendPlace& place,
                 const Mark& mark) {
  Stage inPlace = Stage::inPlace();
  OutputFile out = place.atTheEnd ? openAtTheEnd(append.target, mark)
                                  : OutputFile::appendAt(append.target, place.at, place.cutBack);
  if (append.sourceLength > append.sourceBegin) {
    appendDosText(inPlace, append.source, append.source, out, pool, kHandOverJobs, kStretchBytes,
                  append.sourceLength, append.sourceBegin);
  }
  out.commit();
}

// Up to `size` bytes of the file `fd` from `offset` on (fewer at its end).
std::string readAt(int fd, const std::string& name, std::uint64_t offset, std::uint64_t size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n =
        ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failFile(name, reason("read error"));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// Adds to the rotated source at `path` the bytes of the old file `in` from
// `from` on (those that reached it after the copy was taken), announced in
// the journal first ("carrying") and marked there once they are on the
// disk ("carried": how far the new file holds the old one's bytes).
std::uint64_t carryOver(int in, const std::string& path, std::uint64_t from, const Mark& mark) {
  struct stat after;
  if (::fstat(in, &after) != 0 || static_cast<std::uint64_t>(after.st_size) <= from) return from;
  UniqueFd late(faultyOpen(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC, 0));
  if (!late) failFile(path, reason("cannot open for appending"));
  std::string chunk = readAt(in, path, from, static_cast<std::uint64_t>(after.st_size) - from);
  if (chunk.empty()) return from;
  struct stat before;
  if (::fstat(late.get(), &before) != 0) failFile(path, reason("cannot read"));
  const std::uint64_t to = from + chunk.size();
  mark(std::string(kCarryingMark) + "\t" + std::to_string(from) + "\t" + std::to_string(to) + "\t" +
       std::to_string(before.st_size));
  // One write: a kill leaves the bytes carried over whole or not at all.
  writeAll(late.get(), path, chunk.data(), chunk.size());
  if (faultySync(late.get()) != 0) failFile(path, reason("cannot sync"));
  mark(std::string(kCarriedMark) + "\t" + std::to_string(to));
  return to;
}

// Whether the carrying over that `intent` announced reached the rotated log
// at `path`: the bytes it carries (read from the old file `in`) stand whole
// in the log after the length it had before. They went in one write at the
// log's end, where a writer appending to the log meanwhile may have put
// bytes of its own before them.
bool carriedAlready(int in, const std::string& path, const CarryIntent& intent) {
  if (intent.to <= intent.from) return true;
  const std::string bytes = readAt(in, path, intent.from, intent.to - intent.from);
  if (bytes.size() != intent.to - intent.from) return false;
  UniqueFd log(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!log) return false;
  // The log after that length, read a stretch at a time, each searched
  // with the end of the one before.
  constexpr std::uint64_t kStretch = 1 << 20;
  std::string window;
  for (std::uint64_t at = intent.destination;;) {
    std::string more = readAt(log.get(), path, at, kStretch);
    if (more.empty()) return false;
    at += more.size();
    window += more;
    if (window.find(bytes) != std::string::npos) return true;
    if (window.size() >= bytes.size()) window.erase(0, window.size() - bytes.size() + 1);
  }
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
                                 const Mark& mark) {
  std::uint64_t carried = carryOver(in, path, from, mark);
  for (int polls = 0; polls < kWriterPolls && heldOpenForWriting(in); ++polls) {
    std::this_thread::sleep_for(kWriterPoll);
    carried = carryOver(in, path, carried, mark);
  }
  return carryOver(in, path, carried, mark);
}

// Removes the first `length` bytes of a file: the rest is copied to a
// temporary file that takes its place. Bytes that reach the old file while
// this happens are added to the new one, before it takes the name and
// after; the journal's "carried" marks say how far, so that a run that
// completes the commit carries over the rest.
std::uint64_t removeLeadingBytes(const std::string& path, std::uint64_t length, const Mark& mark) {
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
    mark(std::string(kCarriedMark) + "\t" + std::to_string(copied));
    // What reached the old file meanwhile goes into the new one before it
    // takes the name, so that it comes before what writers add to the new
    // one; only bytes that arrive in the instant before the rename are
    // carried over after it.
    for (int rounds = 0; rounds < kWriterPolls; ++rounds) {
      struct stat now;
      if (::fstat(in, &now) != 0 || static_cast<std::uint64_t>(now.st_size) <= copied) break;
      copied = copyFrom(out, copied);
      if (faultySync(out) != 0) failFile(path, reason("cannot sync"));
      mark(std::string(kCarriedMark) + "\t" + std::to_string(copied));
    }
    ::close(std::exchange(out, -1));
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
    copied = carryOverLateBytes(in, path, copied, mark);
  } catch (...) {
    ::close(in);
    throw;
  }
  ::close(in);
  return copied - length;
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
AppendPlace placeOfAppend(const HandOverStep& step, const DeferredAppend& append) {
  if (step.firstVersion && !step.at) return {false, step.targetLength, true};
  if (!step.at) return {};
  if (holdsOnlyTheAppend(append, *step.at)) return {false, *step.at, false};
  if (!dosTextStands(append.source, append.sourceLength, append.sourceBegin)) {
    return {false, *step.at, true};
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

}  // namespace

std::uint64_t handOver(WorkPool& pool, const HandOverStep& journal, const std::string& journalPath,
                       bool recovering, const Mark& mark) {
  const DeferredAppend& a = journal.append;
  std::uint64_t left = 0;
  bool pinned = !journal.pinned.empty();
  if (pinned && !exists(journal.pinned)) return left;  // all done but the journal's removal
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
    appendLines(pool, copy, placeOfAppend(journal, copy), mark);
    if (created) syncDirectory(parentDirectory(a.target));
    mark(kAppendedMark);
  }
  if (a.removeFromSource && a.sourceLength > 0 && standing) {
    left = removeLeadingBytes(a.source, a.sourceLength, mark);
  } else if (a.removeFromSource && recovering) {
    // The rotated log took the old one's place: what reached the old one
    // after the copy (kept by the pinned name) is carried over, and the new
    // log's name reaches the disk before the journal goes.
    // A carrying over announced and perhaps done (the run was killed
    // before its "carried" mark) is not done twice.
    if (pinned && journal.carried > 0) {
      UniqueFd in(::open(journal.pinned.c_str(), O_RDONLY | O_CLOEXEC));
      if (!in) failFile(journal.pinned, reason("cannot open for reading"));
      std::uint64_t carried = journal.carried;
      if (const std::optional<CarryIntent>& intent = journal.carrying) {
        carried = carriedAlready(in.get(), a.source, *intent) ? intent->to : intent->from;
      }
      carryOverLateBytes(in.get(), a.source, carried, mark);
    }
    syncDirectory(parentDirectory(a.source));
  }
  if (pinned && faultyUnlink(journal.pinned.c_str()) != 0 && errno != ENOENT) {
    failFile(journal.pinned, reason("cannot delete"));
  }
  return left;
}

void requireCountedBytes(const DeferredAppend& a) {
  const std::string& name = countedName(a, a.pinned);
  if (a.sourceLength == 0 || hashFilePrefix(name, a.sourceLength) == a.sourceHash) return;
  failFile(a.source, "no longer holds the " + std::to_string(a.sourceLength) +
                         " bytes this run counted (it was written over while the run read "
                         "it); nothing was changed, and the next run counts it again");
}

void requireRotatableSource(const DeferredAppend& a) {
  if (!a.removeFromSource) return;
  const std::string folder = parentDirectory(a.source);
  if (::access(folder.c_str(), W_OK) == 0) return;
  failFile(folder, reason("cannot be written") + " (--rotate puts the rest of " + a.source +
                       " in a new file there); nothing was changed");
}

std::string pinFile(Stage& stage, const std::string& path) {
  std::string pinned = path + kPinnedSuffix;
  if (faultyUnlink(pinned.c_str()) != 0 && errno != ENOENT) {
    failFile(pinned, reason("cannot delete"));
  }
  if (faultyLink(path.c_str(), pinned.c_str()) != 0) {
    if (errno == EIO || errno == ENOSPC) failFile(pinned, reason("cannot link"));
    return "";  // no hard links here
  }
  stage.recordPinned(pinned);
  return pinned;
}

}  // namespace quorvale
