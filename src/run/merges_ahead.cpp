/*
 * Walks the table of phases and starts the merge of each one that has a merge and is not left out.
 */
#include "run/merges_ahead.h"

#include "run/phases.h"

namespace quorvale {

void startMergesAhead(Stage& stage, MergesAhead& ahead, WorkPool& pool,
                      const RunSwitches& switches) {
  for (const PhaseSpec& phase : runPhases()) {
    if (phase.startMerge != nullptr && !leftOutBy(phase, switches)) {
      phase.startMerge(phase, stage, ahead, pool);
    }
  }
}

}  // namespace quorvale
