// What a phase of a run is handed: the stage its files go through, the
// run's pool of threads for its work side by side, and where its console
// output goes. A phase that runs beside others gets a
// child stage and held console output (BesidePhase), which its parent
// adopts in the phases' fixed order.
#pragma once

#include <cstddef>

#include "common/console.h"
#include "common/parallel.h"
#include "fs/stage.h"

namespace quorvale {

struct PhaseContext {
  Stage& stage;
  WorkPool& pool;
  console::Held* console = nullptr;  // nullptr: straight to the console
};

// A phase that runs beside others: a child stage of its parent and its
// console output held, each console step marked with the file steps before
// it. Not moved once made (the context points into it).
struct BesidePhase {
  BesidePhase(Stage& parent, WorkPool& pool);
  BesidePhase(const BesidePhase&) = delete;
  BesidePhase& operator=(const BesidePhase&) = delete;

  PhaseContext context() { return PhaseContext{stage, pool, &console}; }

  Stage stage;
  WorkPool& pool;
  console::Held console;
};

// Does on `parent` what `phase` did, in the order it did it: its console
// output and its file steps (files.h, adoptSteps) interleaved as they were
// written. A step that fails stops there with its message; nothing after it
// is put out, and the temporary files of the file steps after it are
// removed.
void adoptPhase(Stage& parent, BesidePhase& phase);

}  // namespace quorvale
