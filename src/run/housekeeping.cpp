#include "run/housekeeping.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/new_users.h"
#include "board/run_files.h"
#include "board/tribbs_files.h"
#include "bulletin/bulletin_writer.h"
#include "common/console.h"
#include "common/failure.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "fs/text_reader.h"
#include "run/phases.h"
#include "run/run_record.h"

namespace quorvale {

namespace {

// The data files, then the run record, whose attribute follows theirs.
void setDataFileAttributes(Stage& stage, int value) {
  for (const char* name : phaseDataFiles()) setDosAttribute(stage, hostPath(stage, name), value);
  setDosAttribute(stage, hostPath(stage, kRunRecordFile), value);
}

// The files with totals that a reset empties, in the order they are kept.
std::vector<const char*> filesWithTotals() {
  std::vector<const char*> names = {kStoreFile};
  for (const char* name : phaseDataFiles()) names.push_back(name);
  names.push_back(kNewUsersFile);
  return names;
}

// Whether a file that a reset empties holds totals: the store when it is
// not empty and not the initial store, "NewUsers.dat" when it names anyone,
// a data file when it has a line after its two header lines ("DAT5.pas"
// holds counts of the store's bulletins only).
bool holdsTotals(const char* name, const std::string& bytes) {
  if (bytes.empty()) return false;
  if (std::string_view(name) == kStoreFile) return bytes != formatStats(GeneralStats{});
  if (std::string_view(name) == kNewUsersFile) return true;
  if (std::string_view(name) == dataFileName(DataSet::kBulletinsRead)) return false;
  return std::count(bytes.begin(), bytes.end(), '\n') > 2;
}

// Before a reset: when the files it empties hold totals, keeps each as it
// stands as NAME.before-reset (and removes the kept copy of one that is
// missing, so that the kept files are one generation), and says where.
void keepTotalsBeforeReset(Stage& stage) {
  std::vector<std::optional<std::string>> files;
  bool totals = false;
  for (const char* name : filesWithTotals()) {
    std::string path = hostPath(stage, name);
    std::optional<std::string> readable = stage.readablePath(path);
    std::optional<std::string>& bytes = files.emplace_back();
    if (readable && fileExists(stage, path)) bytes = readWholeFile(*readable);
    totals = totals || (bytes && holdsTotals(name, *bytes));
  }
  if (!totals) return;
  std::size_t i = 0;
  for (const char* name : filesWithTotals()) {
    std::string kept = hostPath(stage, std::string(name) + kResetBackupSuffix);
    if (files[i]) {
      replaceFile(stage, kept, *files[i]);
    } else {
      deleteFile(stage, kept);
    }
    ++i;
  }
  console::writeLine(std::string("The totals before this reset are kept beside ") +
                     kConfigurationFile + " as *" + std::string(kResetBackupSuffix) +
                     " (quorvale(1) says how to put them back).");
}

}  // namespace

std::string analysedLogPath(Stage& stage, const std::string& tribbsDirectory) {
  return followedLink(hostPath(stage, dosJoin(tribbsDirectory, kAnalysedLog)));
}

void revealDataFiles(Stage& stage) {
  setDataFileAttributes(stage, kArchiveAttribute);
}

void hideDataFiles(Stage& stage) {
  setDataFileAttributes(stage, kHiddenAttribute);
}

void resetAccumulatedData(Stage& stage, const Configuration& config, GeneralStats& stats) {
  std::string ansi = mainBulletinPath(stage, headLine(config, 3), 3);
  std::string ascii = mainBulletinPath(stage, headLine(config, 4), 4);
  keepTotalsBeforeReset(stage);
  writeInitialStats(stage);
  stats = GeneralStats{};
  for (const char* name : phaseDataFiles()) {
    std::string path = hostPath(stage, name);
    setDosAttribute(stage, path, kArchiveAttribute);
    replaceFile(stage, path, "");
  }
  replaceFile(stage, ansi, "");
  replaceFile(stage, ascii, "");
  replaceFile(stage, hostPath(stage, kNewUsersFile), "");
}

void deleteWorkFiles(Stage& stage) {
  for (const char* name : runWorkFiles()) deleteFile(stage, hostPath(stage, name));
}

DeferredAppend handOverCallerLog(Stage& stage, std::uint64_t from, std::uint64_t length,
                                 const ContentHash& hash, const std::string& pinned,
                                 const std::string& counted, bool rotate) {
  std::string directory = configurationLine(stage, 5);
  return DeferredAppend{hostPath(stage, dosJoin(directory, kMainCallerLog)),
                        analysedLogPath(stage, directory),
                        length,
                        hash,
                        rotate,
                        pinned,
                        from,
                        counted};
}

std::vector<std::string> boardDirectories(Stage& stage, const std::vector<std::string>& lines) {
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
  add([&] { return parentDirectory(mainBulletinPath(stage, line(3), 3)); });
  add([&] { return parentDirectory(mainBulletinPath(stage, line(4), 4)); });
  add([&] { return hostPath(stage, line(5)); });
  add([&] { return parentDirectory(analysedLogPath(stage, line(5))); });
  for (int n = 6; n <= 20; ++n) {
    std::string stem = line(n);
    if (!stem.empty()) add([&] { return parentDirectory(hostPath(stage, stem + ".ANS")); });
  }
  std::sort(directories.begin(), directories.end());
  directories.erase(std::unique(directories.begin(), directories.end()), directories.end());
  return directories;
}

void removeLeftoversOfKilledRuns(Stage& stage, const Configuration& config) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 20; ++n)
    lines.push_back(n <= 10 ? headLine(config, n) : configurationLine(stage, n));
  for (const std::string& directory : boardDirectories(stage, lines)) {
    removeLeftovers(stage, directory);
  }
}

}  // namespace quorvale
