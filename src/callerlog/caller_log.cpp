#include "callerlog/caller_log.h"

#include "callerlog/event_rules.h"
#include "callerlog/extracts.h"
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

void analyseCallerLog(TextReader& log, const Configuration& config, GeneralStats& stats) {
  stats = loadStats();
  CallerLogAnalysis analysis{config, stats, indexDoorTitles(config), loadExclusionLists(),
                             openExtracts()};
  EntryStage stage;
  stage.path = hostPath(dosJoin(headLine(config, 5), "LastCall.pas"));
  replaceFile(stage.path, "", FileKind::kWork);

  readEntries(log, stage, [&analysis](std::string_view line) {
    WordList words = splitWords(line);
    applyRules(words, analysis);
  });
  saveStage(log, stage);

  writeBulletinCounts(analysis.extracts, analysis.state.bulletinReads);
  closeExtracts(analysis.extracts);
  saveStats(stats);
  showSummary(analysis.progress);
}

}  // namespace quorvale
