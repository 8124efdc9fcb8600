/*
 * Sorts the lines of a caller log into matched, unmatched and passed over, and turns that record
 * into a report. The note functions fill a LineReport line by line, in log order, folding
 * neighbouring lines into runs. Records of consecutive parts are joined by appendLineReport(),
 * after which writeLineReport() seeks back into the log by each run's offset to copy out the text.
 * The caller sets linesRead itself; separator lines are never noted, only derived from it by
 * subtraction.
 */
#include "callerlog/line_report.h"

#include "common/cp437.h"
#include "fs/files.h"

namespace quorvale {

namespace {

// Adds a line to the runs, as a new run unless it goes on the last one.
void addToRuns(std::vector<LineRun>& runs, const LogLine& line, PassReason reason) {
  if (!runs.empty()) {
    LineRun& last = runs.back();
    if (last.reason == reason && last.firstLine + last.lines == line.number) {
      ++last.lines;
      return;
    }
  }
  runs.push_back(LineRun{line.number, 1, line.offset, reason});
}

void appendRuns(std::vector<LineRun>& into, const std::vector<LineRun>& later, long shift) {
  for (const LineRun& run : later) {
    if (!into.empty()) {
      LineRun& last = into.back();
      if (last.reason == run.reason && last.firstLine + last.lines == run.firstLine + shift) {
        last.lines += run.lines;
        continue;
      }
    }
    into.push_back(LineRun{run.firstLine + shift, run.lines, run.offset, run.reason});
  }
}

// Writes each line of the runs as "NUMBER: TEXT", or "NUMBER (REASON): TEXT"
// with `withReason`, the text shown in UTF-8.
void writeRuns(OutputFile& out, TextReader& log, const std::vector<LineRun>& runs,
               bool withReason) {
  std::string line;
  for (const LineRun& run : runs) {
    // One seek per run is enough, since its lines follow each other in the log.
    log.seek(run.offset);
    for (long k = 0; k < run.lines; ++k) {
      std::string_view text = log.readLineView();
      line = std::to_string(run.firstLine + k);
      if (withReason) {
        line += " (";
        line += reasonText(run.reason);
        line += ')';
      }
      line += ": ";
      appendCp437Shown(line, text);
      line += '\n';
      out.write(line);
    }
  }
}

void addCountLine(std::string& out, std::string_view label, long value) {
  out += label;
  out += ": ";
  out += std::to_string(value);
  out += '\n';
}

}  // namespace

// A separator skipped here raises no count, which is what lets separatorLines() find it.
void noteAnalysedLine(LineReport& report, const LogLine& line, RuleMask matched) {
  // The separator that ends the log ends the last entry, as a separator
  // ends every other: a boundary, not a line that no rule knows.
  if (matched == 0 && line.text == kEntrySeparator) return;
  ++report.linesAnalysed;
  if (matched == 0) {
    // Unmatched lines all carry the same default reason, so only their numbers decide whether they
    // join.
    addToRuns(report.unmatched, line, PassReason{});
    return;
  }
  ++report.linesMatched;
  // Each pass counts the lowest set bit and clears it. A line matching rules 1 and 28 has bits 0
  // and 27, so it adds to two rules but only once to linesMatched.
  for (; matched != 0; matched &= matched - 1) ++report.linesPerRule[__builtin_ctz(matched)];
}

void notePassedLine(LineReport& report, const LogLine& line, PassReason reason) {
  addToRuns(report.notAnalysed, line, reason);
}

long linesIn(const std::vector<LineRun>& runs) {
  long lines = 0;
  for (const LineRun& run : runs) lines += run.lines;
  return lines;
}

long separatorLines(const LineReport& report) {
  // For example, 23 read, 10 analysed and 7 passed over leave 6 separators.
  return report.linesRead - report.linesAnalysed - linesIn(report.notAnalysed);
}

void appendLineReport(LineReport& into, const LineReport& later) {
  // Taken before linesRead grows below; afterwards it would count the later part's own lines too.
  long shift = into.linesRead;
  appendRuns(into.unmatched, later.unmatched, shift);
  appendRuns(into.notAnalysed, later.notAnalysed, shift);
  into.linesRead += later.linesRead;
  into.linesAnalysed += later.linesAnalysed;
  into.linesMatched += later.linesMatched;
  for (std::size_t k = 0; k < into.linesPerRule.size(); ++k) {
    into.linesPerRule[k] += later.linesPerRule[k];
  }
}

std::string_view reasonText(PassReason reason) {
  switch (reason) {
    case PassReason::kPreamble:
      return "before the first separator";
    case PassReason::kOneLineEntry:
      return "entry of one line";
    case PassReason::kTwoLineEntry:
      return "entry of two lines";
    case PassReason::kEntryAtLogEnd:
      return "last line, begins an entry";
  }
  return "";
}

void writeLineReport(Stage& stage, const std::string& hostPath, TextReader& log,
                     const LineReport& report) {
  OutputFile out = OutputFile::replace(stage, hostPath);
  writeRuns(out, log, report.unmatched, false);
  // The blank line is needed only when unmatched lines stand above the heading.
  std::string text = report.unmatched.empty() ? "" : "\n";
  text += "Lines read but not analysed by the event rules:\n";
  out.write(text);
  writeRuns(out, log, report.notAnalysed, true);

  text = "\nSummary:\n";
  addCountLine(text, "Lines read", report.linesRead);
  addCountLine(text, "Lines in analysed entries", report.linesAnalysed);
  addCountLine(text, "Lines read but not analysed", linesIn(report.notAnalysed));
  addCountLine(text, "Separator lines", separatorLines(report));
  addCountLine(text, "Lines matched by at least one rule", report.linesMatched);
  for (int n = 1; n <= kEventRuleCount; ++n) {
    std::string label = "Rule " + std::to_string(n) + " \"";
    label += ruleKeywords(n);
    label += '"';
    addCountLine(text, label, report.linesPerRule[static_cast<std::size_t>(n - 1)]);
  }
  addCountLine(text, "Lines no rule matched", linesNoRuleMatched(report));
  out.write(text);
  out.commit();
}

long linesNoRuleMatched(const LineReport& report) {
  // Equals linesIn(report.unmatched), as each analysed line goes either there or into
  // linesMatched.
  return report.linesAnalysed - report.linesMatched;
}

std::string lineReportSummary(const LineReport& report, const std::string& reportName) {
  std::string line = "quorvale: caller log: ";
  line += std::to_string(report.linesRead);
  line += " lines read, ";
  line += std::to_string(report.linesAnalysed);
  line += " in analysed entries, ";
  line += std::to_string(report.linesMatched);
  line += " matched by a rule (lines per rule 1 to ";
  line += std::to_string(kEventRuleCount);
  line += ':';
  // Zeros are written too, so a number's position tells its rule.
  for (long lines : report.linesPerRule) {
    line += ' ';
    line += std::to_string(lines);
  }
  line += "), ";
  line += std::to_string(linesNoRuleMatched(report));
  line += " matched by none; report in ";
  line += reportName;
  return line;
}

}  // namespace quorvale
