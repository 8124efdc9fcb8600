#include "fs/fault_hook.h"

// Only a build with the hook (QUORVALE_FAULT_HOOK) has anything here.
#if QUORVALE_FAULT_HOOK

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace quorvale {

namespace {

enum class FaultAction { kKill, kFail, kStop, kAppend };

struct FaultStep {
  long operation;
  FaultAction action;
  std::string target;  // kAppend: the file appended to and the file appended
  std::string source;
  long appendsBefore = 0;  // kKill: the append steps of earlier operations
};

struct FaultPlan {
  bool active = false;
  bool report = false;
  bool noSync = false;   // "nosync": syncs are counted but not done
  bool noLinks = false;  // "nolinks": every link fails as without hard links
  int trace = -1;        // "trace:PATH": the open file of the trace
  std::vector<FaultStep> steps;
  std::atomic<long> count{0};
  std::atomic<long> appendsDone{0};
};

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t stop = text.find(separator, start);
    parts.push_back(text.substr(start, stop == std::string::npos ? stop : stop - start));
    if (stop == std::string::npos) return parts;
    start = stop + 1;
  }
}

void reportCount();

FaultPlan& plan() {
  static FaultPlan* parsed = [] {
    auto* p = new FaultPlan;
    const char* text = std::getenv("QUORVALE_FAULT");
    if (text == nullptr || *text == '\0') return p;
    p->active = true;
    for (const std::string& item : split(text, ';')) {
      if (item.starts_with("trace:")) {
        p->trace = ::open(item.c_str() + 6, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        continue;
      }
      if (item == "nolinks") {
        p->noLinks = true;
        continue;
      }
      if (item == "count" || item == "nosync") {
        (item == "count" ? p->report : p->noSync) = true;
        continue;
      }
      std::vector<std::string> fields = split(item, ':');
      FaultStep step{std::atol(fields[0].c_str()), FaultAction::kFail, "", ""};
      const std::string action = fields.size() > 1 ? fields[1] : "";
      if (action == "kill") {
        step.action = FaultAction::kKill;
      } else if (action == "stop") {
        step.action = FaultAction::kStop;
      } else if (action == "append" && fields.size() == 4) {
        step.action = FaultAction::kAppend;
        step.target = fields[2];
        step.source = fields[3];
      }
      p->steps.push_back(step);
    }
    for (FaultStep& kill : p->steps) {
      if (kill.action != FaultAction::kKill) continue;
      for (const FaultStep& append : p->steps) {
        if (append.action == FaultAction::kAppend && append.operation < kill.operation) {
          ++kill.appendsBefore;
        }
      }
    }
    if (p->report) std::atexit(reportCount);
    return p;
  }();
  return *parsed;
}

void reportCount() {
  std::fprintf(stderr, "file operations: %ld\n", plan().count.load());
}

void appendBytes(const std::string& target, const std::string& source) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  char chunk[4096];
  ssize_t n;
  while (in >= 0 && out >= 0 && (n = ::read(in, chunk, sizeof chunk)) > 0) {
    if (::write(out, chunk, static_cast<std::size_t>(n)) != n) break;
  }
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
}

// Read at start-up, so that "count" reports even a run that changed nothing.
[[maybe_unused]] const FaultPlan& startUp = plan();

bool failed() {
  errno = EIO;
  return true;
}

// The name an open file descriptor stands for, as the kernel gives it; for
// a file made without a name (O_TMPFILE) and linked in later, which the
// kernel still calls "#INODE (deleted)", the entry of its directory that
// is that file.
std::string nameOf(int fd) {
  char name[4096];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(link.c_str(), name, sizeof name);
  if (n <= 0) return "fd" + std::to_string(fd);
  std::string path(name, static_cast<std::size_t>(n));
  struct stat file;
  std::size_t slash = path.rfind('/');
  if (!path.ends_with(" (deleted)") || slash == std::string::npos || ::fstat(fd, &file) != 0) {
    return path;
  }
  std::string directory = path.substr(0, slash);
  DIR* entries = ::opendir(directory.c_str());
  if (entries == nullptr) return path;
  while (const dirent* entry = ::readdir(entries)) {
    std::string candidate = directory + "/" + entry->d_name;
    struct stat info;
    if (::lstat(candidate.c_str(), &info) == 0 && info.st_ino == file.st_ino &&
        info.st_dev == file.st_dev) {
      path = candidate;
      break;
    }
  }
  ::closedir(entries);
  return path;
}

// Writes "N KIND NAME [OTHER]" as one line of the trace (one write, so that
// the lines of threads side by side do not mix).
void traceOperation(const FaultPlan& p, long n, const char* kind, const std::string& name,
                    const char* other) {
  std::string line = std::to_string(n);
  line += ' ';
  line += kind;
  line += ' ';
  line += name;
  if (other != nullptr) {
    line += ' ';
    line += other;
  }
  line += '\n';
  ssize_t ignored = ::write(p.trace, line.data(), line.size());
  (void)ignored;
}

// faultAtFileOperation() for an operation of `kind` on the file `name`
// (and `other`, the target of a rename or link), which the trace names.
bool faultAt(const char* kind, const char* name, const char* other = nullptr) {
  FaultPlan& p = plan();
  if (!p.active) return false;
  long n = ++p.count;
  if (p.trace >= 0) traceOperation(p, n, kind, name, other);
  bool fail = false;
  for (const FaultStep& step : p.steps) {
    if (step.operation != n) continue;
    switch (step.action) {
      case FaultAction::kKill:
        // The writer of an "append" stands for another process, which a
        // kill of this one does not stop: with several threads the append
        // of an earlier operation may still be under way, and lands first.
        while (p.appendsDone.load() < step.appendsBefore) std::this_thread::yield();
        std::raise(SIGKILL);
        break;
      case FaultAction::kStop:
        std::raise(SIGSTOP);
        break;
      case FaultAction::kAppend:
        appendBytes(step.target, step.source);
        ++p.appendsDone;
        break;
      case FaultAction::kFail:
        fail = true;
        break;
    }
  }
  return fail && failed();
}

// An open that may create the file is traced as "create" when it does; one
// that makes a file without a name in a directory (O_TMPFILE), as
// "create-unnamed" with the directory.
bool faultAtOpen(const char* path, int flags) {
  FaultPlan& p = plan();
  if (!p.active) return false;
  if ((flags & O_TMPFILE) == O_TMPFILE) return faultAt("create-unnamed", path);
  bool creates = p.trace >= 0 && (flags & O_CREAT) != 0 && ::access(path, F_OK) != 0;
  return faultAt(creates ? "create" : "open", path);
}

bool faultAtFd(const char* kind, int fd) {
  FaultPlan& p = plan();
  if (!p.active) return false;
  return faultAt(kind, p.trace >= 0 ? nameOf(fd).c_str() : "");
}

}  // namespace

bool faultAtFileOperation() {
  return faultAt("operation", "");
}

int faultyOpen(const char* path, int flags, mode_t mode) {
  return faultAtOpen(path, flags) ? -1 : ::open(path, flags, mode);
}

ssize_t faultyWrite(int fd, const void* data, size_t size) {
  return faultAtFd("write", fd) ? -1 : ::write(fd, data, size);
}

ssize_t faultyWriteAt(int fd, const void* data, size_t size, off_t offset) {
  return faultAtFd("write", fd) ? -1 : ::pwrite(fd, data, size, offset);
}

ssize_t faultyCopyRange(int fromFd, off_t* from, int toFd, size_t size) {
  return faultAtFd("write", toFd) ? -1 : ::copy_file_range(fromFd, from, toFd, nullptr, size, 0);
}

int faultySync(int fd) {
  if (faultAtFd("sync", fd)) return -1;
  return plan().noSync ? 0 : ::fsync(fd);
}

int faultyRename(const char* from, const char* to) {
  return faultAt("rename", from, to) ? -1 : ::rename(from, to);
}

int faultyUnlink(const char* path) {
  return faultAt("unlink", path) ? -1 : ::unlink(path);
}

int faultyLink(const char* from, const char* to) {
  if (plan().noLinks) {
    if (!faultAt("refused-link", from, to)) errno = EPERM;
    return -1;
  }
  return faultAt("link", from, to) ? -1 : ::link(from, to);
}

int faultyTruncate(int fd, off_t length) {
  return faultAtFd("truncate", fd) ? -1 : ::ftruncate(fd, length);
}

int faultySetAttribute(const char* path, const char* name, const void* value, size_t size) {
  return faultAt("attribute", path) ? -1 : ::setxattr(path, name, value, size, 0);
}

int faultyChmod(const char* path, mode_t mode) {
  return faultAt("chmod", path) ? -1 : ::chmod(path, mode);
}

}  // namespace quorvale

#endif  // QUORVALE_FAULT_HOOK
