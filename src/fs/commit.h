// The commit of a run: one step makes every change of the run's stage
// (stage.h) and the hand-over of the counted log (hand_over.h) take effect.
//
// The commit makes the staged files durable, then writes its journal,
// syncs it and its directory (the commit point); then it puts the staged
// files in place, applies deletions and attributes, hands over the counted
// log and last removes the journal. A run that finds a journal completes
// that commit first; each of its steps can be done again without harm.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "fs/hand_over.h"
#include "fs/stage.h"

namespace quorvale {

struct CommitReport {
  // With removeFromSource: the bytes the source still holds afterwards.
  std::uint64_t bytesLeftInSource = 0;
};

// Makes every change of the run's stage `stage` and the deferred append
// take effect, its syncs and its hand-over on the threads of `pool`. Before
// the commit point the bytes to be appended are checked against their hash
// (requireCountedBytes(), beside the syncs): a source that no longer holds
// them (rewritten in place while the run read it) stops the run. A
// failure before the commit point leaves everything as it was; after it the
// journal lets the next run finish, which the failure's message says.
// `besidePlaced`, when given, is a step of the commit that relies on the
// staged files being in place: it runs once they are, beside the hand-over
// on `pool`, and before the journal goes; its failure is one after the
// commit point (the step must be one that the next run can do again from
// the files put in place).
CommitReport commitStage(Stage& stage, WorkPool& pool, const std::optional<DeferredAppend>& append,
                         const std::function<void()>& besidePlaced = {});

// Completes the commit whose journal is at `journalPath`, if there is one:
// staged files that are still there are put in place, deletions and
// attributes applied, the target of the append cut back to its recorded
// length and the lines appended again (unless the journal says they were),
// the bytes removed from the source unless that was done; then the journal
// is removed. True when there was a commit to complete. A journal with a
// step on a file outside `directories` (the board's directories; none
// given: any) stops the run before any step, naming the file.
bool completeUnfinishedCommit(WorkPool& pool, const std::string& journalPath,
                              const std::vector<std::string>& directories = {});

}  // namespace quorvale
