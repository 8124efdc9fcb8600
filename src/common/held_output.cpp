/*
 * Keeps a per-thread pointer to the output being held and replays the held steps through the
 * console and file functions. A release that succeeds and one that fails both leave the steps and
 * the placed files empty.
 */
#include "common/held_output.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/console.h"
#include "common/failure.h"
#include "common/files.h"

namespace quorvale {

namespace {

thread_local HeldOutput* threadHeld = nullptr;
// Shared by all threads, hence atomic: two phases replacing one path get different temporary
// names.
std::atomic<unsigned> heldFiles{0};

void release(const HeldStep& step) {
  switch (step.kind) {
    case HeldStep::kConsole:
      console::writeRaw(step.bytes);
      break;
    case HeldStep::kDelay:
      console::delay(step.milliseconds);
      break;
    case HeldStep::kPlace:
      placeWrittenFile(step.path, step.tempPath, step.staged, step.synced);
      break;
    case HeldStep::kAppend:
      appendFile(step.path, step.bytes, step.createIfMissing);
      break;
    case HeldStep::kWarning:
      console::writeWarningLine(step.bytes);
      break;
  }
}

}  // namespace

HeldOutput* heldOutput() {
  return threadHeld;
}

void holdOutput(HeldOutput* held) {
  threadHeld = held;
}

std::string heldTemporaryPath(const std::string& hostPath) {
  return hostPath + ".qvtmp" + std::to_string(++heldFiles);
}

void releaseHeldOutput(HeldOutput& held) {
  std::size_t done = 0;
  try {
    for (; done < held.steps.size(); ++done) release(held.steps[done]);
  } catch (...) {
    // Steps already released go first, so that discarding unlinks only the temporary files of the
    // rest. If step 2 throws, steps 0 and 1 are erased and step 2 is discarded with those after
    // it.
    held.steps.erase(held.steps.begin(), held.steps.begin() + static_cast<std::ptrdiff_t>(done));
    discardHeldOutput(held);
    throw;
  }
  held.steps.clear();
  held.placed.clear();
}

void discardHeldOutput(HeldOutput& held) {
  for (const HeldStep& step : held.steps) {
    if (step.kind == HeldStep::kPlace) ::unlink(step.tempPath.c_str());
  }
  held.steps.clear();
  held.placed.clear();
}

}  // namespace quorvale
