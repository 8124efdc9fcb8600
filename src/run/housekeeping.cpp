/*
 * Readies a board's files for a run and tidies up around it: it switches the attributes of the
 * data files, empties accumulated data, deletes work files and sweeps up leftovers. Paths come
 * from configuration lines or fixed names and pass through hostPath() before a file is touched.
 * The hand-over of the caller log is only described here, as a value for the caller to carry on.
 */
#include "run/housekeeping.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "board/new_users.h"
#include "board/run_files.h"
#include "board/tribbs_files.h"
#include "bulletin/bulletin_writer.h"
#include "common/failure.h"
#include "common/files.h"
#include "common/paths.h"
#include "common/text_reader.h"
#include "run/run_record.h"

namespace quorvale {

namespace {

// The data files, then the run record, whose attribute follows theirs.
void setDataFileAttributes(int value) {
  for (const char* name : kDataFiles) setDosAttribute(hostPath(name), value);
  setDosAttribute(hostPath(kRunRecordFile), value);
}

}  // namespace

std::string analysedLogPath(const std::string& tribbsDirectory) {
  return hostPath(dosJoin(tribbsDirectory, kAnalysedLog));
}

void revealDataFiles() {
  setDataFileAttributes(kArchiveAttribute);
}

void hideDataFiles() {
  setDataFileAttributes(kHiddenAttribute);
}

// Both bulletin paths are worked out before the first write, so a Failure from either leaves the
// store and data files untouched. The caller's `stats` is reset along with the stored ones, so
// that old totals don't live on in memory.
void resetAccumulatedData(const Configuration& config, GeneralStats& stats) {
  std::string ansi = mainBulletinPath(headLine(config, 3), 3);
  std::string ascii = mainBulletinPath(headLine(config, 4), 4);
  writeInitialStats();
  stats = GeneralStats{};
  for (const char* name : kDataFiles) {
    std::string path = hostPath(name);
    // Takes off the hidden attribute that hideDataFiles() sets, before the file is replaced.
    setDosAttribute(path, kArchiveAttribute);
    replaceFile(path, "");
  }
  replaceFile(ansi, "");
  replaceFile(ascii, "");
  replaceFile(hostPath(kNewUsersFile), "");
}

void deleteWorkFiles() {
  for (const char* name : runWorkFiles()) deleteFile(hostPath(name));
}

DeferredAppend handOverCallerLog(const TextReader::Extent& counted, const ContentHash& hash,
                                 const std::string& pinned, bool rotate) {
  std::string directory = configurationLine(5);
  return DeferredAppend{hostPath(dosJoin(directory, kMainCallerLog)),
                        analysedLogPath(directory),
                        counted.length,
                        hash,
                        rotate,
                        pinned};
}

// Each path is made inside its own callback, so a Failure drops that one directory and the others
// are still swept. The data directory "." is in the list from the start.
void removeLeftoversOfKilledRuns(const Configuration& config) {
  std::vector<std::string> directories = {"."};
  auto add = [&directories](const std::function<std::string()>& path) {
    try {
      directories.push_back(path());
    } catch (const Failure&) {
      // A line that names no usable place: the run says so where it uses it.
    }
  };
  add([&] { return parentDirectory(mainBulletinPath(headLine(config, 3), 3)); });
  add([&] { return parentDirectory(mainBulletinPath(headLine(config, 4), 4)); });
  add([&] { return hostPath(headLine(config, 5)); });
  add([&] { return parentDirectory(analysedLogPath(headLine(config, 5))); });
  for (int line = 6; line <= 20; ++line) {
    std::string stem = line <= 10 ? headLine(config, line) : configurationLine(line);
    // The suffix serves only to form a file path whose parent is the directory wanted; an empty
    // stem names no bulletin and is skipped.
    if (!stem.empty()) add([&] { return parentDirectory(hostPath(stem + ".ANS")); });
  }
  // unique() drops only neighbouring duplicates, hence the sort: bulletins sharing one folder lead
  // to a single sweep of it.
  std::sort(directories.begin(), directories.end());
  directories.erase(std::unique(directories.begin(), directories.end()), directories.end());
  for (const std::string& directory : directories) removeLeftovers(directory);
}

}  // namespace quorvale
