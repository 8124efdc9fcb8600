// Held output: what one phase of a run puts out while it runs beside
// others, kept back until it is released in the phases' fixed order.
//
// While a thread holds its output, the console (console.h) and the file
// layer (files.h) do not put anything out at once: console bytes, warnings and delays
// become steps, a replaced file is written (and synced, when the commit
// will not sync it) under a temporary name of its own and its putting in
// place (or its staging, while the run's transaction stages) becomes a
// step, and an append becomes a step with its bytes. A file the thread has put in place this
// way is read back from its temporary file (readablePath in files.h), so the
// phase sees its own files as it would on its own. Releasing the steps on
// the calling thread does what the phase would have done, in the same
// order, so the console and the files end as one thread leaves them; a step
// that fails stops the run there, with the message the phase would have
// given, and the later steps are discarded.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace quorvale {

struct HeldStep {
  enum Kind { kConsole, kDelay, kPlace, kAppend, kWarning };
  Kind kind = kConsole;
  std::string path;              // kPlace, kAppend: the file
  std::string bytes;             // kConsole: the console bytes; kAppend: the bytes;
                                 // kWarning: the standard-error line
  std::string tempPath;          // kPlace: the temporary file that takes its place
  int milliseconds = 0;          // kDelay
  bool createIfMissing = false;  // kAppend
  bool staged = false;           // kPlace: the run's transaction stages it (transaction.h)
  bool synced = false;           // kPlace: the temporary file has been synced
};

struct HeldOutput {
  std::vector<HeldStep> steps;
  std::map<std::string, std::string> placed;  // file -> its held temporary file
};

// The output held for this thread, or nullptr when it goes out at once.
HeldOutput* heldOutput();

// Holds this thread's output in `held` from now on; nullptr ends holding.
void holdOutput(HeldOutput* held);

// The temporary file for a replaced file whose putting in place is held:
// the file's name with ".qvtmp" and a number of the run.
std::string heldTemporaryPath(const std::string& hostPath);

// Puts out the held steps in their order on the calling thread (which holds
// nothing). A failing step stops the run; the steps after it are discarded.
void releaseHeldOutput(HeldOutput& held);

// Removes the temporary files of the steps not released.
void discardHeldOutput(HeldOutput& held);

}  // namespace quorvale
