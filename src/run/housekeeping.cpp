#include "run/housekeeping.h"

#include <string>

#include "bulletin/bulletin_writer.h"
#include "common/failure.h"
#include "common/files.h"
#include "common/parallel.h"
#include "common/paths.h"
#include "common/text_copy.h"
#include "common/text_reader.h"

namespace quorvale {

namespace {

const char* const kDataFiles[] = {"DAT1.pas", "DAT2.pas", "DAT3.pas", "DAT4.pas", "DAT5.pas"};

const char* const kWorkFiles[] = {
    "Up30.pas",   "Down30.pas", "Door30.pas", "Mess30.pas", "Page30.pas",
    "Bull30.pas", "Ques30.pas", "Call30.pas", "Time30.pas", "Hang30.pas",
    "Tem1.pas",   "Tem2.pas",   "Tem3.pas",   "Tem4.pas",   "Tem5.pas",
};

void setDataFileAttributes(int value) {
  for (const char* name : kDataFiles) setDosAttribute(hostPath(name), value);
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

void handOverCallerLog() {
  std::string directory = configurationLine(5);
  std::string mainLog = hostPath(dosJoin(directory, "Callers.log"));
  std::string analysed = analysedLogPath(directory);
  OutputFile out = OutputFile::append(mainLog, true);
  if (!fileExists(analysed)) replaceFile(analysed, "");
  // Stretches of lines that the copy leaves as they are go out as they
  // stand; any other line is read and written on its own.
  appendDosText(analysed, analysed, out, parallelJobs());
  out.commit();
}

}  // namespace quorvale
