// Fuzzes the whole caller-log analysis: the input is the analysed log of a
// board in a scratch directory, analysed from an empty store. Whatever the
// log holds, the analysis must finish, and everything it hands on must read
// back as the later phases read it: the store gives back the same values,
// the user lines parse with 31-character name fields, the item extracts
// merge, and "Tem5.pas" holds 99 counts. The same log analysed again with
// the record of unrecognised lines leaves the same files and console, and
// the record accounts for every line read. The same log analysed in pieces
// (of sizes taken from the input, on one thread and on three) must leave
// every file, the console and the record of lines as the analysis in one
// piece does.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/configuration.h"
#include "board/general_stats.h"
#include "callerlog/caller_log.h"
#include "callerlog/line_report.h"
#include "common/console.h"
#include "common/failure.h"
#include "common/parallel.h"
#include "fs/files.h"
#include "fs/phase_context.h"
#include "fs/text_reader.h"
#include "items/item_phase.h"
#include "scratch_directory.h"
#include "users/user_store.h"

namespace {

// These tests change files in place, as a tool outside a run would.
quorvale::Stage stage = quorvale::Stage::inPlace();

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
  return TextReader::openOrFail(stage, name, name);
}

// The item extracts as the item phases take them.
const ItemLines* const kItemExtracts[] = {&kDownloadLines, &kDoorLines, &kConferenceLines};

void checkHandOver(const GeneralStats& stats) {
  WorkPool onCaller(1);
  PhaseContext onStage{stage, onCaller};
  FUZZ_CHECK(sameStats(readStats(onStage, DataRead::kOrFail), stats));

  TextReader users = openExtract(kUserExtractFile);
  UserTable table = readUserRecords(users);
  for (const UserRecord& record : table) {
    FUZZ_CHECK(record.nameField.size() == kNameFieldWidth && record.nameField[0] == ' ');
  }
  UserTable merged;
  TextReader again = openExtract(kUserExtractFile);
  mergeUserLines(merged, again, onCaller);

  for (const ItemLines* lines : kItemExtracts) {
    ItemPhase phase{};
    phase.lines = lines;
    ItemTable items;
    TextReader extract = openExtract(extractFileOf(*lines));
    mergeExtract(phase, extract, items);
    for (const ItemRecord& item : items) {
      FUZZ_CHECK(item.nameField.size() <= lines->nameWidth);
      FUZZ_CHECK(item.count >= 1);
    }
  }

  TextReader bulletins = openExtract(extractFileOf(kBulletinReadLines));
  for (int k = 1; k <= 99; ++k) {
    FUZZ_CHECK(!bulletins.atEnd());
    FUZZ_CHECK(readBulletinReads(bulletins) >= 0);
  }
  FUZZ_CHECK(bulletins.atEnd());
}

// Analyses the log from an empty store on `pool`; with `report`, its record
// of lines is written to "unrecognised.txt" and its bytes returned.
std::string analyseFresh(const std::string& log, const Configuration& config, GeneralStats& stats,
                         WorkPool& pool, const AnalysisSpread& spread,
                         LineReport* report = nullptr) {
  writeInitialStats(stage);
  replaceFile(stage, "NewUsers.dat", "");
  TextReader reader = TextReader::fromBytes(log, "log");
  quorvale::PhaseContext context{stage, pool};
  analyseCallerLog(context, reader, config, stats, spread, report);
  if (report == nullptr) return "";
  writeLineReport(stage, "unrecognised.txt", reader, *report);
  std::ifstream in("unrecognised.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files and console text that one analysis leaves.
std::string analysisOutputs(const std::string& console) {
  std::string all = console;
  for (const char* name : {"Quorvale.Dat", "Tem1.pas", "Tem2.pas", "Tem3.pas", "Tem4.pas",
                           "Tem5.pas", "NewUsers.dat", "TRIBBS/LastCall.pas"}) {
    TextReader file = openExtract(name);
    all += '\0';
    while (!file.atEnd()) {
      all += file.readLine();
      all += '\n';
    }
  }
  return all;
}

// Runs in log order, apart, each of lines within the lines read.
void checkRuns(const std::vector<LineRun>& runs, long linesRead) {
  long after = 0;
  for (const LineRun& run : runs) {
    FUZZ_CHECK(run.lines >= 1 && run.firstLine > after);
    after = run.firstLine + run.lines - 1;
    FUZZ_CHECK(after <= linesRead);
  }
}

void checkLineReport(const LineReport& report, std::size_t logSize) {
  FUZZ_CHECK(report.linesRead >= 0 && static_cast<std::size_t>(report.linesRead) <= logSize + 1);
  FUZZ_CHECK(separatorLines(report) >= 0);
  FUZZ_CHECK(report.linesMatched <= report.linesAnalysed);
  FUZZ_CHECK(linesIn(report.unmatched) == report.linesAnalysed - report.linesMatched);
  for (long lines : report.linesPerRule) FUZZ_CHECK(lines >= 0 && lines <= report.linesMatched);
  checkRuns(report.unmatched, report.linesRead);
  checkRuns(report.notAnalysed, report.linesRead);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorvale::fuzzing::makeScratchDirectory();
  quorvale::fuzzing::ScratchVisit visit;
  Setting& s = setting();
  console::captureInto(&s.console);
  s.config = parseConfiguration(
      TextReader::fromBytes(std::string(quorvale::fuzzing::kBoardHeadLines) +
                            "lord\r\nLegend of the Red Dragon\r\nGAME.BAT\r\nSECURITY CHECK\r\n"));
  std::filesystem::create_directories("TRIBBS/MWORK");
  replaceFile(stage, "Quorvale.D1", "JOHN DOE\r\n");
  replaceFile(stage, "Quorvale.D2", "file.zip\r\n");
  replaceFile(stage, "Quorvale.D3", "Legend of the Red Dragon\r\n");
  replaceFile(stage, "Quorvale.D4", "Main Board\r\n");
  replaceFile(stage, "Quorvale.D5", "3\r\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setting& s = setting();
  quorvale::fuzzing::ScratchVisit visit;
  try {
    std::string log(reinterpret_cast<const char*>(data), size);
    GeneralStats stats;
    WorkPool onCaller(1);
    analyseFresh(log, s.config, stats, onCaller, {});
    checkHandOver(stats);
    std::string outputs = analysisOutputs(s.console);

    s.console.clear();
    LineReport report;
    std::string reportBytes = analyseFresh(log, s.config, stats, onCaller, {}, &report);
    FUZZ_CHECK(analysisOutputs(s.console) == outputs);
    checkLineReport(report, size);

    std::uint64_t first = size > 0 ? data[0] % 97u : 0u;
    std::uint64_t pieceSizes[] = {1, 1 + first, 1 + size / 3};
    for (std::uint64_t pieceBytes : pieceSizes) {
      // The pools live as long as the fuzzer: a pool starts its threads.
      static WorkPool oneJob(1);
      static WorkPool threeJobs(3);
      for (WorkPool* pool : {&oneJob, &threeJobs}) {
        s.console.clear();
        GeneralStats inPieces;
        LineReport piecesReport;
        std::string piecesBytes =
            analyseFresh(log, s.config, inPieces, *pool, {pieceBytes}, &piecesReport);
        FUZZ_CHECK(sameStats(inPieces, stats));
        FUZZ_CHECK(analysisOutputs(s.console) == outputs);
        FUZZ_CHECK(piecesBytes == reportBytes);
      }
    }
  } catch (const Failure& failure) {
    // Nothing a few kilobytes of log can hold makes the analysis fail.
    std::fprintf(stderr, "unexpected failure: %s\n", failure.what());
    std::abort();
  }
  s.console.clear();
  return 0;
}
