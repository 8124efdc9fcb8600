// Housekeeping of the data and work files around the phases of a run.
#pragma once

#include "callerlog/general_stats.h"
#include "run/configuration.h"

namespace quorvale {

// Sets the archive attribute (32) on "DAT1.pas" to "DAT5.pas"; missing files
// are passed over.
void revealDataFiles();

// Without "/A": the initial store, empty data files, empty main bulletin
// files (configuration lines 3 and 4) and an empty "NewUsers.dat". The
// exclusion lists, work files and extract files are not touched.
void resetAccumulatedData(const Configuration& config, GeneralStats& stats);

// Deletes the ten ranking work files and the five extract files.
void deleteWorkFiles();

// Sets the hidden attribute (2) on "DAT1.pas" to "DAT5.pas".
void hideDataFiles();

// Appends the analysed caller log, line by line (each cut at 255
// characters and ended with CR LF), to TriBBS's main caller log.
void handOverCallerLog();

// Host path of the analysed log: configuration line 5 + "\Mwork\Callers.log".
std::string analysedLogPath(const std::string& tribbsDirectory);

}  // namespace quorvale
