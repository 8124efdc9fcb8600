// Fuzzes the whole caller-log analysis: the input is the analysed log of a
// board in a scratch directory, analysed from an empty store. Whatever the
// log holds, the analysis must finish, and everything it hands on must read
// back as the later phases read it: the store gives back the same values,
// the user lines parse with 31-character name fields, the item extracts
// merge, and "Tem5.pas" holds 99 counts.

#include <cstddef>
#include <cstdint>
#include <string>

#include "callerlog/caller_log.h"
#include "callerlog/general_stats.h"
#include "common/console.h"
#include "common/failure.h"
#include "common/files.h"
#include "common/text_reader.h"
#include "items/item_phase.h"
#include "run/configuration.h"
#include "scratch_directory.h"
#include "users/user_store.h"

namespace {

using namespace quorvale;

struct Setting {
  Configuration config;
  std::string console;
};

Setting& setting() {
  static Setting s;
  return s;
}

bool sameStats(const GeneralStats& a, const GeneralStats& b) {
  return a.counters == b.counters && a.firstDate == b.firstDate && a.lastDate == b.lastDate &&
         a.speedCounts == b.speedCounts && a.hourCounts == b.hourCounts;
}

TextReader openExtract(const char* name) {
  return TextReader::openOrFail(name, name);
}

// The extract files as the item phases take them: name width, whole line
// as the name, minutes after the name.
struct ExtractForm {
  const char* file;
  std::size_t nameWidth;
  bool wholeLineIsName;
  bool withMinutes;
};

const ExtractForm kItemExtracts[] = {
    {"Tem2.pas", 12, true, false},
    {"Tem3.pas", 41, false, true},
    {"Tem4.pas", 41, false, false},
};

void checkHandOver(const GeneralStats& stats) {
  FUZZ_CHECK(sameStats(readSavedStats(), stats));

  TextReader users = openExtract(kUserExtractFile);
  UserTable table = readUserRecords(users);
  for (const UserRecord& record : table) {
    FUZZ_CHECK(record.nameField.size() == kNameFieldWidth && record.nameField[0] == ' ');
  }
  UserTable merged;
  TextReader again = openExtract(kUserExtractFile);
  mergeUserLines(merged, again);

  for (const ExtractForm& form : kItemExtracts) {
    ItemPhase phase{};
    phase.dataFile = form.file;
    phase.extractFile = form.file;
    phase.nameWidth = form.nameWidth;
    phase.wholeLineIsName = form.wholeLineIsName;
    phase.withMinutes = form.withMinutes;
    ItemTable items;
    TextReader extract = openExtract(form.file);
    mergeExtract(phase, extract, items);
    for (const ItemRecord& item : items) {
      FUZZ_CHECK(item.nameField.size() <= form.nameWidth);
      FUZZ_CHECK(item.count >= 1);
    }
  }

  TextReader bulletins = openExtract("Tem5.pas");
  for (int k = 1; k <= 99; ++k) {
    FUZZ_CHECK(!bulletins.atEnd());
    FUZZ_CHECK(bulletins.readInteger() >= 0);
    bulletins.skipLine();
  }
  FUZZ_CHECK(bulletins.atEnd());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorvale::fuzzing::makeScratchDirectory();
  quorvale::fuzzing::ScratchVisit visit;
  Setting& s = setting();
  console::captureInto(&s.console);
  s.config =
      parseConfiguration(std::string(quorvale::fuzzing::kBoardHeadLines) +
                         "lord\r\nLegend of the Red Dragon\r\nGAME.BAT\r\nSECURITY CHECK\r\n");
  std::filesystem::create_directories("TRIBBS/MWORK");
  replaceFile("Quorvale.D1", "JOHN DOE\r\n");
  replaceFile("Quorvale.D2", "file.zip\r\n");
  replaceFile("Quorvale.D3", "Legend of the Red Dragon\r\n");
  replaceFile("Quorvale.D4", "Main Board\r\n");
  replaceFile("Quorvale.D5", "3\r\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setting& s = setting();
  quorvale::fuzzing::ScratchVisit visit;
  try {
    writeInitialStats();
    replaceFile("NewUsers.dat", "");
    TextReader log =
        TextReader::fromBytes(std::string(reinterpret_cast<const char*>(data), size), "log");
    GeneralStats stats;
    analyseCallerLog(log, s.config, stats);
    checkHandOver(stats);
  } catch (const Failure& failure) {
    // Nothing a few kilobytes of log can hold makes the analysis fail.
    std::fprintf(stderr, "unexpected failure: %s\n", failure.what());
    std::abort();
  }
  s.console.clear();
  return 0;
}
