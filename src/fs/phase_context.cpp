#include "fs/phase_context.h"

#include <vector>

#include "fs/files.h"

namespace quorvale {

BesidePhase::BesidePhase(Stage& parent, WorkPool& threads)
    : stage(Stage::childOf(parent)), pool(threads) {
  console.mark = [this] { return stage.stepCount(); };
}

void adoptPhase(Stage& parent, BesidePhase& phase) {
  std::vector<ChildStep> steps = phase.stage.takeSteps();
  std::size_t filesDone = 0;
  std::size_t consoleDone = 0;
  try {
    // The console steps written when k file steps had been made come before
    // file step k.
    for (std::size_t k = 0; k <= steps.size(); ++k) {
      console::release(phase.console, consoleDone, k + 1);
      if (k < steps.size()) adoptSteps(parent, steps, filesDone, k + 1);
    }
  } catch (...) {
    discardSteps(steps, filesDone);
    phase.console.steps.clear();
    throw;
  }
  phase.console.steps.clear();
}

}  // namespace quorvale
