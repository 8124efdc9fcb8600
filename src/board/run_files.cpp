/*
 * Joins the ranking and extract names into one list built at compile time, leaving out the data
 * files that outlive the run.
 */
#include "board/run_files.h"

#include <array>

namespace quorvale {

namespace {

constexpr std::array<const char*, kRankingFileCount + kDataSets> workFiles() {
  std::array<const char*, kRankingFileCount + kDataSets> files{};
  std::size_t n = 0;
  for (const char* name : kRankingFiles) files[n++] = name;
  for (const char* name : kExtractFiles) files[n++] = name;
  return files;
}

constexpr std::array<const char*, kRankingFileCount + kDataSets> kWorkFiles = workFiles();

}  // namespace

// The span views a constant with static lifetime, so callers may keep it.
std::span<const char* const> runWorkFiles() {
  return kWorkFiles;
}

}  // namespace quorvale
