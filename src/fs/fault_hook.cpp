#include "fs/fault_hook.h"

// The portable part of the hook: the plan, the count, the trace and the
// counted operations of fs/host_file.h; its POSIX calls and the kill and
// stop of the process are in fault_hook_posix.cpp and fault_hook_win32.cpp.
// Only a build with the hook (QUORVALE_FAULT_HOOK) has anything here.
#if QUORVALE_FAULT_HOOK

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fs/fault_plan.h"
#include "fs/host_file.h"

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
  host::File trace;      // "trace:PATH": the open file of the trace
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
        p->trace = host::openForAppending(item.c_str() + 6, true);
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
  host::File in = host::openForReading(source);
  host::File out = host::openForAppending(target, false);
  char chunk[4096];
  std::uint64_t offset = 0;
  std::int64_t n;
  while (in.isOpen() && out.isOpen() && (n = host::readAt(in, offset, chunk, sizeof chunk)) > 0) {
    if (!host::append(out, chunk, static_cast<std::size_t>(n))) break;
    offset += static_cast<std::uint64_t>(n);
  }
}

// Read at start-up, so that "count" reports even a run that changed nothing.
[[maybe_unused]] const FaultPlan& startUp = plan();

bool failed() {
  host::setIoError();
  return true;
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
  (void)host::append(p.trace, line.data(), line.size());
}

}  // namespace

namespace fault_plan {

// faultAtFileOperation() for an operation of `kind` on the file `name`
// (and `other`, the target of a rename or link), which the trace names.
bool faultAt(const char* kind, const char* name, const char* other) {
  FaultPlan& p = plan();
  if (!p.active) return false;
  long n = ++p.count;
  if (p.trace.isOpen()) traceOperation(p, n, kind, name, other);
  bool fail = false;
  for (const FaultStep& step : p.steps) {
    if (step.operation != n) continue;
    switch (step.action) {
      case FaultAction::kKill:
        // The writer of an "append" stands for another process, which a
        // kill of this one does not stop: with several threads the append
        // of an earlier operation may still be under way, and lands first.
        while (p.appendsDone.load() < step.appendsBefore) std::this_thread::yield();
        killProcess();
        break;
      case FaultAction::kStop:
        stopProcess();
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

bool active() {
  return plan().active;
}

bool tracing() {
  return plan().trace.isOpen();
}

bool noSync() {
  return plan().noSync;
}

bool noLinks() {
  return plan().noLinks;
}

}  // namespace fault_plan

bool faultAtFileOperation() {
  return fault_plan::faultAt("operation", "");
}

bool faultyRemove(const std::string& path) {
  return fault_plan::faultAt("unlink", path.c_str()) ? false : host::removeFile(path);
}

bool faultyReplace(const std::string& from, const std::string& to) {
  return fault_plan::faultAt("rename", from.c_str(), to.c_str()) ? false
                                                                 : host::replaceByRename(from, to);
}

}  // namespace quorvale

#endif  // QUORVALE_FAULT_HOOK
