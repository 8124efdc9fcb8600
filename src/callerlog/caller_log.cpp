#include "callerlog/caller_log.h"

#include "callerlog/event_rules.h"
#include "callerlog/extracts.h"
#include "callerlog/log_words.h"
#include "callerlog/progress.h"
#include "common/paths.h"

namespace quorvale {

void beginEntry(EntryStage& stage) {
  stage.bytes.clear();
  stage.spill.reset();
}

void stageLine(EntryStage& stage, std::string_view line) {
  if (stage.spill) {
    stage.spill->writeLine(line);
    return;
  }
  stage.bytes.append(line);
  stage.bytes.append("\r\n");
  if (stage.bytes.size() > stage.memoryLimit) {
    stage.spill.emplace(OutputFile::replace(stage.path, FileKind::kWork));
    stage.spill->write(stage.bytes);
    stage.bytes.clear();
  }
}

void saveStage(EntryStage& stage) {
  if (stage.spill) {
    stage.spill->commit();
    stage.spill.reset();
  } else {
    replaceFile(stage.path, stage.bytes, FileKind::kWork);
  }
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
  saveStage(stage);

  writeBulletinCounts(analysis.extracts, analysis.state.bulletinReads);
  closeExtracts(analysis.extracts);
  saveStats(stats);
  showSummary(analysis.progress);
}

}  // namespace quorvale
