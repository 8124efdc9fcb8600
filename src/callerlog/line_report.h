// The report of the caller-log lines that the event rules did not count
// (--unrecognised FILE). While the log is analysed, one record per analysis
// notes what became of each line: how many lines each rule matched, and
// where the lines lie that no rule matched or that were not analysed. The
// record keeps line numbers and byte offsets, never the lines themselves,
// and records of consecutive parts of a log join in log order. After the
// run the report is written from the record, the lines read again from the
// log.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "callerlog/caller_log.h"
#include "callerlog/event_rules.h"
#include "fs/text_reader.h"

namespace quorvale {

// Consecutive lines of the log that share their fate.
struct LineRun {
  long firstLine = 0;        // line number of the first, counting from 1
  long lines = 0;            // how many
  std::uint64_t offset = 0;  // byte offset in the log of the first
  PassReason reason{};       // why they were not analysed (runs of `notAnalysed`)
};

// What one analysis noted of the lines of its log.
struct LineReport {
  long linesRead = 0;
  long linesAnalysed = 0;  // lines of the entries handed to the rules
  long linesMatched = 0;   // analysed lines that at least one rule matched
  std::array<long, kEventRuleCount> linesPerRule{};  // [n - 1]: lines rule n matched
  std::vector<LineRun> unmatched;                    // analysed lines that no rule matched
  std::vector<LineRun> notAnalysed;                  // lines read and passed over
};

// Notes an analysed line and the rules it matched. The separator that the
// last entry of a log ends with is a separator line, like the others.
void noteAnalysedLine(LineReport& report, const LogLine& line, RuleMask matched);

// Notes a line that was read but not analysed.
void notePassedLine(LineReport& report, const LogLine& line, PassReason reason);

// Lines in the runs.
long linesIn(const std::vector<LineRun>& runs);

// The separator lines read outside the entries (each one that ends an
// entry, the one that ends the log included, and the one that ends the
// preamble).
long separatorLines(const LineReport& report);

// Adds the record of the part of a log that follows the part of `into`:
// the counts are summed and the runs follow in order (a run that goes on
// across the join becomes one). The line numbers of `later` count from 1 at
// its first line and are moved on by the lines `into` has read; byte
// offsets are of the same log and stay.
void appendLineReport(LineReport& into, const LineReport& later);

// The few words that say why lines were not analysed.
std::string_view reasonText(PassReason reason);

// Replaces the file at `hostPath` by the report, reading the lines from
// `log`: the analysed lines that no rule matched, the lines that were not
// analysed, and the summary. A failed write stops the run naming the file.
void writeLineReport(Stage& stage, const std::string& hostPath, TextReader& log,
                     const LineReport& report);

// The summary of the report in one line (no line end), for standard error;
// `reportName` is the report's file as the command line named it.
// Under --quiet it is written only when linesNoRuleMatched() is not 0.
std::string lineReportSummary(const LineReport& report, const std::string& reportName);

// The analysed lines that no rule matched.
long linesNoRuleMatched(const LineReport& report);

}  // namespace quorvale
