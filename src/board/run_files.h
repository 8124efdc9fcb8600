// The files a run creates in the board's data directory, each name spelled
// here once: the data files "DAT1.pas" to "DAT5.pas" kept from run to run,
// this run's extracts "Tem1.pas" to "Tem5.pas" written by the caller-log
// analysis and read by the user and item phases, and the ten ranking work
// files "Up30.pas" to "Hang30.pas" of the top-user lists. The housekeeping
// empties the data files on a reset and deletes the work files at the end of
// a run.
#pragma once

#include <cstddef>
#include <span>

namespace quorvale {

// The sets of counts that have a data file and an extract, in file order.
enum class DataSet : std::size_t { kUsers, kDownloads, kDoors, kConferences, kBulletinsRead };

inline constexpr std::size_t kDataSets = 5;

// How a reader of a data file or of the store meets the file: what a
// missing one gives, and whether what it holds is kept.
enum class DataRead {
  kIfAny,     // as it stands: a missing file gives nothing
  kOrFail,    // as a phase saved it: a missing file stops the run
  kOrCreate,  // the phase's load: a missing file is reported on the console and created
  kChecked,   // as kIfAny, but only checked: a damaged file stops the run, nothing is kept
};

// What a reset over totals keeps of each file it empties, under the file's
// name followed by this: "DAT1.pas.before-reset" and so on (one generation,
// replaced by the next such reset).
inline constexpr const char* kResetBackupSuffix = ".before-reset";

// The data files, in the order of DataSet.
inline constexpr const char* kDataFiles[kDataSets] = {"DAT1.pas", "DAT2.pas", "DAT3.pas",
                                                      "DAT4.pas", "DAT5.pas"};

// This run's extracts, in the order of DataSet.
inline constexpr const char* kExtractFiles[kDataSets] = {"Tem1.pas", "Tem2.pas", "Tem3.pas",
                                                         "Tem4.pas", "Tem5.pas"};

// The ranking work files, in the count order of the top-user lists.
inline constexpr std::size_t kRankingFileCount = 10;
inline constexpr const char* kRankingFiles[kRankingFileCount] = {
    "Up30.pas",   "Down30.pas", "Door30.pas", "Mess30.pas", "Page30.pas",
    "Bull30.pas", "Ques30.pas", "Call30.pas", "Time30.pas", "Hang30.pas",
};

// The data file of `set`.
constexpr const char* dataFileName(DataSet set) {
  return kDataFiles[static_cast<std::size_t>(set)];
}

// The extract of `set`.
constexpr const char* extractFileName(DataSet set) {
  return kExtractFiles[static_cast<std::size_t>(set)];
}

// Every work file of a run, deleted at its end: the rankings, then the
// extracts.
std::span<const char* const> runWorkFiles();

}  // namespace quorvale
