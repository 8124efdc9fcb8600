/*
 * Lets a test make chosen file-changing system calls go wrong. The plan is parsed once, when
 * start-up code first calls plan(), and is then shared by the whole process. Each wrapper first
 * calls faultAtFileOperation(), which advances one common counter and carries out the steps
 * bearing that number; then it either returns -1 or makes the real call. Operation numbers
 * therefore follow the order of calls across wrappers and threads.
 */
#include "common/fault_hook.h"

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
#include <vector>

namespace quorvale {

namespace {

enum class FaultAction { kKill, kFail, kStop, kAppend };

struct FaultStep {
  // Counted from 1, because the counter is raised before it is compared; a step whose number
  // parses as 0 never matches.
  long operation;
  FaultAction action;
  std::string target;  // kAppend: the file appended to and the file appended
  std::string source;
};

struct FaultPlan {
  bool active = false;
  bool report = false;
  bool noSync = false;  // "nosync": syncs are counted but not done
  std::vector<FaultStep> steps;
  std::atomic<long> count{0};
};

// Returns at least one part, even for empty text, so fields[0] below exists; "5:kill" gives "5"
// and "kill", and adjacent separators give an empty part.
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
  // The plan is allocated once and not freed, so reportCount() can still read it while the process
  // exits.
  static FaultPlan* parsed = [] {
    auto* p = new FaultPlan;
    const char* text = std::getenv("QUORVALE_FAULT");
    if (text == nullptr || *text == '\0') return p;
    p->active = true;
    for (const std::string& item : split(text, ';')) {
      if (item == "count" || item == "nosync") {
        (item == "count" ? p->report : p->noSync) = true;
        continue;
      }
      std::vector<std::string> fields = split(item, ':');
      // kFail is the starting value, so a step with no known action, or an append without exactly
      // four fields, also fails its operation.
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
    // Exit handlers run at a normal exit, not on SIGKILL, so a run ended by a kill step reports no
    // count.
    if (p->report) std::atexit(reportCount);
    return p;
  }();
  return *parsed;
}

void reportCount() {
  std::fprintf(stderr, "file operations: %ld\n", plan().count.load());
}

// Uses the plain system calls, so these bytes are not counted and cannot trigger another step. The
// target must already exist, and errors are ignored.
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
  // EIO is none of the codes the file layer retries or passes over, such as EINTR or ENOENT, so
  // the injected failure is handled as a real one.
  errno = EIO;
  return true;
}

}  // namespace

bool faultAtFileOperation() {
  FaultPlan& p = plan();
  if (!p.active) return false;
  // Each caller keeps the number it drew, since another thread may raise the counter before the
  // steps are compared.
  long n = ++p.count;
  bool fail = false;
  // The loop does not end at the first match: "4:append:T:S;4:fail" appends the bytes and then
  // fails operation 4.
  for (const FaultStep& step : p.steps) {
    if (step.operation != n) continue;
    switch (step.action) {
      case FaultAction::kKill:
        std::raise(SIGKILL);
        break;
      case FaultAction::kStop:
        std::raise(SIGSTOP);
        break;
      case FaultAction::kAppend:
        appendBytes(step.target, step.source);
        break;
      case FaultAction::kFail:
        fail = true;
        break;
    }
  }
  // errno is set last, after appendBytes() may have changed it.
  return fail && failed();
}

int faultyOpen(const char* path, int flags, mode_t mode) {
  return faultAtFileOperation() ? -1 : ::open(path, flags, mode);
}

ssize_t faultyWrite(int fd, const void* data, size_t size) {
  return faultAtFileOperation() ? -1 : ::write(fd, data, size);
}

ssize_t faultyWriteAt(int fd, const void* data, size_t size, off_t offset) {
  return faultAtFileOperation() ? -1 : ::pwrite(fd, data, size, offset);
}

ssize_t faultyCopyRange(int fromFd, off_t* from, int toFd, size_t size) {
  return faultAtFileOperation() ? -1 : ::copy_file_range(fromFd, from, toFd, nullptr, size, 0);
}

int faultySync(int fd) {
  if (faultAtFileOperation()) return -1;
  // The operation is counted before noSync is looked at, so operation numbers are the same with
  // and without "nosync".
  return plan().noSync ? 0 : ::fsync(fd);
}

int faultyRename(const char* from, const char* to) {
  return faultAtFileOperation() ? -1 : ::rename(from, to);
}

int faultyUnlink(const char* path) {
  return faultAtFileOperation() ? -1 : ::unlink(path);
}

int faultyLink(const char* from, const char* to) {
  return faultAtFileOperation() ? -1 : ::link(from, to);
}

int faultyTruncate(int fd, off_t length) {
  return faultAtFileOperation() ? -1 : ::ftruncate(fd, length);
}

int faultySetAttribute(const char* path, const char* name, const void* value, size_t size) {
  return faultAtFileOperation() ? -1 : ::setxattr(path, name, value, size, 0);
}

int faultyChmod(const char* path, mode_t mode) {
  return faultAtFileOperation() ? -1 : ::chmod(path, mode);
}

}  // namespace quorvale
