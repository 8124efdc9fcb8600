// The phases of a run, one record each: kPhases (run_driver.cpp), in their
// fixed order. From it the driver takes what it runs and merges beside the
// analysis, the board check the data files it reads and the list
// bulletins it resolves, and the housekeeping the data files it resets and
// marks.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "callerlog/extracts.h"
#include "common/parallel.h"
#include "fs/phase_context.h"
#include "fs/stage.h"
#include "history/history_night.h"
#include "items/item_phase.h"
#include "run/merges_ahead.h"
#include "run/switches.h"

namespace quorvale {

struct PhaseInputs;  // what the run driver hands every phase

// A list bulletin that a section of a phase writes: the configuration line
// that names its stem and the title of its list.
struct ListLine {
  int line;
  std::string title;
};

// One phase of a run. A field that does not apply to the phase is left out
// (nullptr; for `nightTable`, -1).
struct PhaseSpec {
  const char* name;                         // as --timings shows it
  bool RunSwitches::*excludedBy = nullptr;  // the switch ("/E1" to "/E5") that leaves it out
  const char* dataFile = nullptr;           // the data file it keeps from run to run
  const ItemPhase* item = nullptr;          // an item phase's own record
  // The list bulletins of its sections, in the order written.
  std::vector<ListLine> (*lists)(const PhaseSpec& phase) = nullptr;
  // Reads its data file as the phase will, changing nothing: a missing file
  // passes, a damaged one stops the run naming the file and line.
  void (*check)(const PhaseSpec& phase, PhaseContext& context) = nullptr;
  // Starts its load and merge beside the analysis, tapping its extract.
  void (*startMerge)(const PhaseSpec& phase, Stage& stage, MergesAhead& ahead,
                     WorkPool& pool) = nullptr;
  MergeAhead<ItemTableAhead> MergesAhead::*itemMerge = nullptr;  // an item phase's merge
  BlockStream* ExtractTaps::*tap = nullptr;                      // the stream its merge takes
  // The phase itself, on `context`.
  void (*run)(const PhaseSpec& phase, PhaseInputs& inputs, PhaseContext& context) = nullptr;
  std::optional<ItemTable> NightTables::*itemNight = nullptr;  // an item phase's night table
  int nightTable = -1;  // the night's list of its table (listOfMadeTable()), made as it ends
};

// kPhases, in their fixed order: the analysis first.
std::span<const PhaseSpec> runPhases();

// Whether `switches` leave the phase out.
bool leftOutBy(const PhaseSpec& phase, const RunSwitches& switches);

// The data files of the phases, in their order ("DAT1.pas" to "DAT5.pas").
std::vector<const char*> phaseDataFiles();

}  // namespace quorvale
