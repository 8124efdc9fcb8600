#include "callerlog/caller_log.h"

#include "callerlog/event_rules.h"
#include "callerlog/extracts.h"
#include "callerlog/line_report.h"
#include "callerlog/log_words.h"
#include "callerlog/progress.h"
#include "common/paths.h"

namespace quorvale {

void saveStage(TextReader& log, const EntryStage& stage) {
  OutputFile file = OutputFile::replace(stage.path, FileKind::kWork);
  log.seek(stage.begin);
  while (log.offset() < stage.end && !log.atEnd()) file.writeLine(log.readLineView());
  file.commit();
}

void analyseCallerLog(TextReader& log, const Configuration& config, GeneralStats& stats,
                      LineReport* report) {
  stats = loadStats();
  CallerLogAnalysis analysis{config, stats, indexDoorTitles(config), loadExclusionLists(),
                             openExtracts()};
  EntryStage stage;
  stage.path = hostPath(dosJoin(headLine(config, 5), "LastCall.pas"));
  replaceFile(stage.path, "", FileKind::kWork);

  if (report == nullptr) {
    readEntries(log, stage, [&analysis](const LogLine& line) {
      WordList words = splitWords(line.text);
      applyRules(words, analysis);
    });
  } else {
    report->linesRead = readEntries(
        log, stage,
        [&analysis, report](const LogLine& line) {
          WordList words = splitWords(line.text);
          noteAnalysedLine(*report, line, applyRules(words, analysis));
        },
        [report](const LogLine& line, PassReason reason) {
          notePassedLine(*report, line, reason);
        });
  }
  saveStage(log, stage);

  writeBulletinCounts(analysis.extracts, analysis.state.bulletinReads);
  closeExtracts(analysis.extracts);
  saveStats(stats);
  showSummary(analysis.progress);
}

}  // namespace quorvale
