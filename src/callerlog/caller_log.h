// The caller-log analysis: reads the log entry by entry, hands each line of
// an entry of three or more lines to the event rules, and keeps the
// operator informed on the console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "callerlog/general_stats.h"
#include "common/files.h"
#include "common/text_reader.h"
#include "run/configuration.h"

namespace quorvale {

// The line between two entries: 40 asterisks and nothing else.
constexpr std::string_view kEntrySeparator = "****************************************";

// The lines of the entry being read, kept for the work file "LastCall.pas",
// which ends holding the last entry read. The lines are not copied: the
// stage notes where they lie in the log, and the last entry is read from
// the log again when it is saved, so even a log with one huge entry is
// read in constant memory.
struct EntryStage {
  std::string path;         // host path of the work file
  std::uint64_t begin = 0;  // byte offsets in the log of the staged lines
  std::uint64_t end = 0;
};

// Replaces the work file by the lines of the last entry staged, read again
// from `log` (the reader is left after them).
void saveStage(TextReader& log, const EntryStage& stage);

// Reads the whole log, staging each entry in `stage` and calling
// analyseLine(line) for every line of each entry of three or more lines, in
// order. The lines before the first separator are never analysed; a log
// without a separator has no entries. The line read at the end of the log
// inside an entry belongs to that entry, even when it is a separator; a
// last line that begins an entry is not analysed.
template <typename AnalyseLine>
void readEntries(TextReader& log, EntryStage& stage, AnalyseLine&& analyseLine) {
  bool separatorSeen = false;
  while (!separatorSeen && !log.atEnd()) separatorSeen = log.readLineView() == kEntrySeparator;
  if (!separatorSeen) return;

  // An entry's lines are analysed once it is known to have at least three:
  // the first two wait here until the third arrives.
  std::string held[2];
  std::size_t lines = 0;
  auto take = [&](std::string_view text) {
    stage.end = log.offset();
    ++lines;
    if (lines < 3) {
      held[lines - 1].assign(text);
      return;
    }
    if (lines == 3) {
      analyseLine(std::string_view(held[0]));
      analyseLine(std::string_view(held[1]));
    }
    analyseLine(text);
  };

  while (!log.atEnd()) {
    stage.begin = log.offset();
    stage.end = stage.begin;
    std::string_view line = log.readLineView();
    lines = 0;
    if (log.atEnd()) break;
    while (line != kEntrySeparator) {
      take(line);
      line = log.readLineView();
      if (log.atEnd()) {
        take(line);
        break;
      }
    }
  }
}

// The whole analysis of the open caller log: loads the general statistics
// store into `stats`, writes the extract files and "LastCall.pas" (in the
// TriBBS directory of configuration line 5), saves the store and shows the
// summary.
void analyseCallerLog(TextReader& log, const Configuration& config, GeneralStats& stats);

}  // namespace quorvale
