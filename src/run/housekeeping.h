// Housekeeping of the data and work files around the phases of a run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/configuration.h"
#include "board/general_stats.h"
#include "fs/hand_over.h"
#include "fs/stage.h"
#include "fs/text_reader.h"

namespace quorvale {

// Sets the archive attribute (32) on "DAT1.pas" to "DAT5.pas" and on the
// run record "Quorvale.Run"; missing files are passed over.
void revealDataFiles(Stage& stage);

// Without "/A": the initial store, empty data files, empty main bulletin
// files (configuration lines 3 and 4) and an empty "NewUsers.dat". The
// exclusion lists, work files and extract files are not touched. When the
// store, the data files and "NewUsers.dat" hold totals, they are first kept
// as they stand, each as NAME.before-reset (written by the run's commit
// with the rest), and the console says where in one line.
void resetAccumulatedData(Stage& stage, const Configuration& config, GeneralStats& stats);

// Deletes the ten ranking work files and the five extract files.
void deleteWorkFiles(Stage& stage);

// The directories in which a run writes, from the first 20 lines of the
// configuration: the data directory, those of the main bulletin's files,
// the TriBBS directory and its Mwork folder, those of the list bulletins.
// A line that names no usable place adds none.
std::vector<std::string> boardDirectories(Stage& stage, const std::vector<std::string>& lines);

// Sets the hidden attribute (2) on "DAT1.pas" to "DAT5.pas" and on
// "Quorvale.Run".
void hideDataFiles(Stage& stage);

// The hand-over of the analysed caller log to TriBBS's main caller log,
// carried out by the commit: the bytes of the log from `from` (what an
// earlier run handed over ends there) up to `length` (the first `length`
// bytes have the hash `hash`; read through `pinned`, see pinFile(), or
// where there is none through `counted`, the name that reopens the log the
// analysis read), line by line (each cut at 255 characters and ended with
// CR LF), appended to the main log; with `rotate` the analysed log loses
// its first `length` bytes.
DeferredAppend handOverCallerLog(Stage& stage, std::uint64_t from, std::uint64_t length,
                                 const ContentHash& hash, const std::string& pinned,
                                 const std::string& counted, bool rotate);

// Removes the staged and temporary files that a killed run left in the
// data directory and in every directory the configuration names.
void removeLeftoversOfKilledRuns(Stage& stage, const Configuration& config);

// Host path of the analysed log: configuration line 5 + "\Mwork\Callers.log",
// or where a symbolic link of that name leads (followedLink(), files.h), so
// that the run reads, pins and rotates the file it names and the link stays.
std::string analysedLogPath(Stage& stage, const std::string& tribbsDirectory);

}  // namespace quorvale
