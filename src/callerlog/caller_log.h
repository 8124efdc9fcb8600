// The caller-log analysis: reads the log entry by entry, hands each line of
// an entry of three or more lines to the event rules, and keeps the
// operator informed on the console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/configuration.h"
#include "board/general_stats.h"
#include "callerlog/extracts.h"
#include "callerlog/log_region.h"
#include "callerlog/night_logons.h"
#include "fs/files.h"
#include "fs/phase_context.h"
#include "fs/text_reader.h"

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
  bool held = false;  // an entry was staged
};

// A piece of the log: from `begin` (where the counted region begins, or the
// first byte of an entry, just after a separator line) up to `end`, the
// start of the next piece. A piece with `preamble` (the first piece of a
// log no run has counted) begins with the lines before the first separator.
struct LogPiece {
  std::uint64_t begin = 0;
  std::uint64_t end = UINT64_MAX;
  bool preamble = true;
};

// Replaces the work file by the lines of the last entry staged, read again
// from `log` (the reader is left after them).
void saveStage(Stage& files, TextReader& log, const EntryStage& stage);

// One line of the log as the entry loop read it.
struct LogLine {
  std::string_view text;
  long number = 0;           // counting from 1, as the reader counts lines
  std::uint64_t offset = 0;  // byte offset in the log of its first character
};

// Why a line that was read is not handed to the event rules. Separator
// lines that end an entry (and the one that ends the preamble) are neither
// analysed nor passed over: they are the entries' boundaries.
enum class PassReason {
  kPreamble,       // before the first separator
  kOneLineEntry,   // the only line of an entry
  kTwoLineEntry,   // a line of an entry of two lines
  kEntryAtLogEnd,  // the last line of the log, which begins an entry
};

// The passOver of a reader that is not told about such lines.
struct IgnorePassedLines {
  void operator()(const LogLine&, PassReason) const {}
};

// Reads the log from where the reader stands (or one piece of it), staging each entry in `stage`
// and calling analyseLine(line) for every line of each entry of three or
// more lines, in order, and passOver(line, reason) for every other line read
// that is not an entry's separator, in order. The lines before the first
// separator are never analysed; a log without a separator has no entries.
// The line read at the end of the log inside an entry belongs to that
// entry, even when it is a separator; a last line that begins an entry is
// not analysed. A piece is read from its start, as the same lines are read
// when the whole log is; the line numbers count from 1 at the first line
// read. Returns the number of lines read.
template <typename AnalyseLine, typename PassOver = IgnorePassedLines>
long readEntries(TextReader& log, EntryStage& stage, AnalyseLine&& analyseLine,
                 PassOver&& passOver = {}, std::optional<LogPiece> piece = std::nullopt) {
  if (piece) log.seek(piece->begin);
  std::uint64_t pieceEnd = piece ? piece->end : LogPiece{}.end;
  long number = 0;
  auto next = [&log, &number]() {
    LogLine line;
    line.offset = log.offset();
    line.text = log.readLineView();
    line.number = ++number;
    return line;
  };
  if (!piece || piece->preamble) {
    bool separatorSeen = false;
    while (!separatorSeen && !log.atEnd()) {
      LogLine line = next();
      separatorSeen = line.text == kEntrySeparator;
      if (!separatorSeen) passOver(line, PassReason::kPreamble);
    }
    if (!separatorSeen) return number;
  }

  // An entry's lines are analysed once it is known to have at least three:
  // the first two wait here until the third arrives.
  std::string held[2];
  LogLine heldLines[2];
  std::size_t lines = 0;
  auto take = [&](const LogLine& line) {
    stage.end = log.offset();
    ++lines;
    if (lines < 3) {
      held[lines - 1].assign(line.text);
      heldLines[lines - 1] = line;
      heldLines[lines - 1].text = held[lines - 1];
      return;
    }
    if (lines == 3) {
      analyseLine(heldLines[0]);
      analyseLine(heldLines[1]);
    }
    analyseLine(line);
  };
  // An entry of fewer than three lines: its lines are still held.
  auto endEntry = [&]() {
    PassReason reason = lines == 1 ? PassReason::kOneLineEntry : PassReason::kTwoLineEntry;
    for (std::size_t k = 0; k < lines; ++k) passOver(heldLines[k], reason);
  };

  while (!log.atEnd() && log.offset() < pieceEnd) {
    stage.begin = log.offset();
    stage.end = stage.begin;
    stage.held = true;
    LogLine line = next();
    lines = 0;
    if (log.atEnd()) {
      passOver(line, PassReason::kEntryAtLogEnd);
      break;
    }
    while (line.text != kEntrySeparator) {
      take(line);
      line = next();
      if (log.atEnd()) {
        take(line);
        break;
      }
    }
    if (lines < 3) endEntry();
  }
  return number;
}

// Cuts the log into pieces of about `pieceBytes` bytes each at entry
// boundaries (the start of a line after a separator line, with at least one
// byte after it); the pieces follow each other from where the counted
// region begins (`start`, callerlog/log_region.h), the last one running to
// the end of the log.
std::vector<LogPiece> splitCallerLog(TextReader& log, std::uint64_t pieceBytes,
                                     const RegionStart& start = {});

// How the analysis spreads over the jobs of the pool it is handed: pieces
// of the log of about `pieceBytes` (0: 1 MiB). With one job and no piece
// size the pieces are read one after the other on the calling thread, from
// the state the piece before left. The result is the same for every
// setting.
struct AnalysisSpread {
  std::uint64_t pieceBytes = 0;
  unsigned linesBeside = 0;  // lines of tasks of the pool that the extract lines feed
};

// The size of the pieces: `spread.pieceBytes` when set, else 1 MiB.
std::uint64_t pieceSize(const AnalysisSpread& spread);

struct LineReport;

// The whole analysis of the open caller log: loads the general statistics
// store into `stats`, writes the extract files and "LastCall.pas" (in the
// TriBBS directory of configuration line 5), saves the store and shows the
// summary. The log is read in pieces, and the console lines and extract
// lines of each piece are shown and written once the piece is done. With
// more than one job or a piece size, each piece is analysed on its own (on
// the jobs of `context.pool`, each with a reader of the log of its own) into totals,
// extract lines and console lines of its own, and the pieces are joined in
// the order of the log; a piece whose start depends on the state the piece
// before it left (a call not closed, a count that no longer fits) is
// analysed again from that state, so that the result is always that of one
// reading of the whole log. When `report` is given, it notes what became of
// every line read (callerlog/line_report.h), each piece in a record of its
// own joined in log order; the analysis is the same either way. The lines
// of the extract files also go to `taps` (callerlog/extracts.h) as they are
// written. The log is read from `start` on: where its counted region begins.
// When `logons` is given, it receives the night's logons
// (callerlog/night_logons.h).
void analyseCallerLog(PhaseContext& context, TextReader& log, const Configuration& config,
                      GeneralStats& stats, const AnalysisSpread& spread = {},
                      LineReport* report = nullptr, const ExtractTaps& taps = {},
                      const RegionStart& start = {}, NightLogons* logons = nullptr);

}  // namespace quorvale
