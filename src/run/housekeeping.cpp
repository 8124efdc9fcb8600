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

void resetAccumulatedData(const Configuration& config, GeneralStats& stats) {
  std::string ansi = mainBulletinPath(headLine(config, 3), 3);
  std::string ascii = mainBulletinPath(headLine(config, 4), 4);
  writeInitialStats();
  stats = GeneralStats{};
  for (const char* name : kDataFiles) {
    std::string path = hostPath(name);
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

DeferredAppend handOverCallerLog(std::uint64_t from, std::uint64_t length, const ContentHash& hash,
                                 const std::string& pinned, bool rotate) {
  std::string directory = configurationLine(5);
  return DeferredAppend{hostPath(dosJoin(directory, kMainCallerLog)),
                        analysedLogPath(directory),
                        length,
                        hash,
                        rotate,
                        pinned,
                        from};
}

std::vector<std::string> boardDirectories(const std::vector<std::string>& lines) {
  std::vector<std::string> directories = {"."};
  auto add = [&directories](const std::function<std::string()>& path) {
    try {
      directories.push_back(path());
    } catch (const Failure&) {
      // A line that names no usable place: the run says so where it uses it.
    }
  };
  auto line = [&lines](int n) -> std::string {
    return static_cast<std::size_t>(n) <= lines.size() ? lines[static_cast<std::size_t>(n - 1)]
                                                       : std::string();
  };
  add([&] { return parentDirectory(mainBulletinPath(line(3), 3)); });
  add([&] { return parentDirectory(mainBulletinPath(line(4), 4)); });
  add([&] { return hostPath(line(5)); });
  add([&] { return parentDirectory(analysedLogPath(line(5))); });
  for (int n = 6; n <= 20; ++n) {
    std::string stem = line(n);
    if (!stem.empty()) add([&] { return parentDirectory(hostPath(stem + ".ANS")); });
  }
  std::sort(directories.begin(), directories.end());
  directories.erase(std::unique(directories.begin(), directories.end()), directories.end());
  return directories;
}

void removeLeftoversOfKilledRuns(const Configuration& config) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 20; ++n)
    lines.push_back(n <= 10 ? headLine(config, n) : configurationLine(n));
  for (const std::string& directory : boardDirectories(lines)) removeLeftovers(directory);
}

}  // namespace quorvale
