#include "run/housekeeping.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bulletin/bulletin_writer.h"
#include "common/failure.h"
#include "common/files.h"
#include "common/paths.h"
#include "common/text_reader.h"

namespace quorvale {

namespace {

const char* const kDataFiles[] = {"DAT1.pas", "DAT2.pas", "DAT3.pas", "DAT4.pas", "DAT5.pas"};

// The files whose attribute follows the data files' (after them).
const char* const kHiddenFiles[] = {"DAT1.pas", "DAT2.pas", "DAT3.pas",
                                    "DAT4.pas", "DAT5.pas", "Quorvale.Run"};

const char* const kWorkFiles[] = {
    "Up30.pas",   "Down30.pas", "Door30.pas", "Mess30.pas", "Page30.pas",
    "Bull30.pas", "Ques30.pas", "Call30.pas", "Time30.pas", "Hang30.pas",
    "Tem1.pas",   "Tem2.pas",   "Tem3.pas",   "Tem4.pas",   "Tem5.pas",
};

void setDataFileAttributes(int value) {
  for (const char* name : kHiddenFiles) setDosAttribute(hostPath(name), value);
}

}  // namespace

std::string analysedLogPath(const std::string& tribbsDirectory) {
  return hostPath(dosJoin(tribbsDirectory, "Mwork\\Callers.log"));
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
  replaceFile(hostPath("NewUsers.dat"), "");
}

void deleteWorkFiles() {
  for (const char* name : kWorkFiles) deleteFile(hostPath(name));
}

DeferredAppend handOverCallerLog(const TextReader::Extent& counted, const ContentHash& hash,
                                 const std::string& pinned, bool rotate) {
  std::string directory = configurationLine(5);
  return DeferredAppend{hostPath(dosJoin(directory, "Callers.log")),
                        analysedLogPath(directory),
                        counted.length,
                        hash,
                        rotate,
                        pinned};
}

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
    if (!stem.empty()) add([&] { return parentDirectory(hostPath(stem + ".ANS")); });
  }
  std::sort(directories.begin(), directories.end());
  directories.erase(std::unique(directories.begin(), directories.end()), directories.end());
  for (const std::string& directory : directories) removeLeftovers(directory);
}

}  // namespace quorvale
