#include "callerlog/caller_log.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "board/tribbs_files.h"
#include "callerlog/event_rules.h"
#include "callerlog/extracts.h"
#include "callerlog/line_report.h"
#include "callerlog/log_words.h"
#include "callerlog/progress.h"
#include "common/field_count.h"
#include "common/parallel.h"
#include "fs/paths.h"
#include "fs/text_pieces.h"

namespace quorvale {

namespace {

// Pieces of 1 MiB: enough work to be worth a thread, small enough that what
// the pieces in flight hold stays small and the threads finish together.
constexpr std::uint64_t kPieceBytes = std::uint64_t{1} << 20;

// Callers shown so far by the analysis of the whole log.
Count usersShown(const CallerLogAnalysis& a) {
  return a.progress.usersProcessed - a.shown.users;
}

void showHeldLines(CallerLogAnalysis& a) {
  showHeld(a.shown, usersShown(a));
}

// What an analysis holds to show and write at most: a piece whose lines
// make more (one huge entry) is put out as it goes by the analysis of the
// whole log, and is left to it by the analysis of a piece on its own.
constexpr std::size_t kMostPending = std::size_t{4} << 20;

std::size_t pendingBytes(const CallerLogAnalysis& a) {
  const Extracts& e = a.extracts;
  return e.users.size() + e.downloads.size() + e.doors.size() + e.conferences.size() +
         e.newUsers.size() + a.shown.records.size();
}

// The extract lines of a file are written once this much of them is held
// at the end of a piece (and all when the analysis closes them).
constexpr std::size_t kWriteBlock = std::size_t{1} << 16;

// Thrown by the analysis of a piece on its own that would hold too much.
struct PieceTooLarge {};

void putOutPiece(CallerLogAnalysis& whole);

// Analyses a piece of the log into `a`, which holds the state the piece
// starts from: the true state (`whole`: the analysis of the whole log), or
// the state between calls (a piece on its own).
// `report`, when given, is the piece's own record of its lines.
void analysePiece(TextReader& log, CallerLogAnalysis& a, EntryStage& stage, LogPiece piece,
                  bool whole, LineReport* report) {
  auto analyse = [&a, whole](const LogLine& line) {
    WordList words = splitWords(line.text);
    RuleMask matched = applyRules(words, a);
    if (pendingBytes(a) >= kMostPending) {
      if (!whole) throw PieceTooLarge{};
      putOutPiece(a);
    }
    return matched;
  };
  if (report == nullptr) {
    readEntries(
        log, stage, [&analyse](const LogLine& line) { analyse(line); }, IgnorePassedLines{}, piece);
    return;
  }
  report->linesRead = readEntries(
      log, stage,
      [&analyse, report](const LogLine& line) { noteAnalysedLine(*report, line, analyse(line)); },
      [report](const LogLine& line, PassReason reason) { notePassedLine(*report, line, reason); },
      piece);
}

// Reads a piece into the analysis of the whole log; its record of lines
// follows the record of the pieces before it.
void analyseOnWhole(TextReader& log, CallerLogAnalysis& whole, EntryStage& stage, LogPiece piece,
                    LineReport* report) {
  if (report == nullptr) {
    analysePiece(log, whole, stage, piece, true, nullptr);
    return;
  }
  LineReport own;
  analysePiece(log, whole, stage, piece, true, &own);
  appendLineReport(*report, own);
}

// After each piece, the analysis of the whole log shows the console lines
// it holds and writes the extract lines of each file of which a block is
// held, so that on every number of jobs the same lines are shown and
// written when a write fails.
void putOutPiece(CallerLogAnalysis& whole) {
  showHeldLines(whole);
  writeExtracts(whole.extracts, kWriteBlock);
}

// The analysis on the calling thread alone: the pieces read one after the
// other into the analysis of the whole log.
void analyseInPlace(TextReader& log, CallerLogAnalysis& whole, EntryStage& stage,
                    const AnalysisSpread& spread, LineReport* report, const RegionStart& start) {
  TextReader splitter = log.another();
  for (const LogPiece& piece : splitCallerLog(splitter, pieceSize(spread), start)) {
    analyseOnWhole(log, whole, stage, piece, report);
    putOutPiece(whole);
    if (log.atEnd()) return;
  }
}

// What one piece of the log gave, analysed on its own from the state
// between calls, with totals of its own.
struct PieceAnalysis {
  PieceAnalysis(const Configuration& config, const DoorTitleIndex& titles,
                const ExclusionLists& lists)
      : analysis{config, stats, titles, lists, heldExtracts()} {}
  GeneralStats stats;
  CallerLogAnalysis analysis;
  EntryStage stage;
  LineReport lines;         // when the run reports its lines
  bool reachedEnd = false;  // the log ended within the piece
  std::exception_ptr failure;
};

bool fitsOn(Count base, std::int64_t highest, std::int64_t lowest) {
  return base + highest <= std::numeric_limits<Count>::max() &&
         base + lowest >= std::numeric_limits<Count>::min();
}

template <std::size_t N>
bool allFitOn(const std::array<Count, N>& base, const std::array<Count, N>& added) {
  for (std::size_t k = 0; k < N; ++k) {
    if (!fitsOn(base[k], added[k], 0)) return false;
  }
  return true;
}

// Whether the piece's own analysis is what reading it after the pieces
// before it gives: the whole analysis stands between calls, the piece read
// no logon time or door that it did not set itself (or they are as it took
// them), and every count of the piece fits on the totals before it at
// every step.
bool followsOn(const CallerLogAnalysis& whole, const PieceAnalysis& piece) {
  const CallerLogAnalysis& p = piece.analysis;
  if (!canFollow(whole.tally, whole.state, p.state, p.start)) return false;
  for (std::size_t n = 0; n < whole.stats.counters.size(); ++n) {
    if (!fitsOn(whole.stats.counters[n], p.highest[n], p.lowest[n])) return false;
  }
  return allFitOn(whole.stats.speedCounts, p.stats.speedCounts) &&
         allFitOn(whole.stats.hourCounts, p.stats.hourCounts) &&
         fitsOn(whole.progress.usersProcessed, p.progress.usersProcessed, 0) &&
         fitsOn(whole.progress.newUsers, p.progress.newUsers, 0);
}

template <std::size_t N>
void addAll(std::array<Count, N>& to, const std::array<Count, N>& added) {
  for (std::size_t k = 0; k < N; ++k) increase(to[k], added[k], "count of a piece");
}

// Tasks of piece output waiting at most on each of its lines.
constexpr std::size_t kOutputWaiting = 8;

// A piece's console lines, waiting for the extract lines before them.
struct PendingShow {
  ProgressLog shown;
  Count usersBefore = 0;
  std::size_t step = 0;
  std::size_t filesBefore = 0;  // extract tasks handed before it
};

// The console lines and the extract lines of the pieces joined, put out on
// two lines of tasks of the pool while the joining goes on; the extract
// lines that the analysis of the whole log holds belong to the line of the
// files until it has written them (waitForOutput()). The console lines of
// a piece are handed to their line only once the extract lines of the
// pieces before it are written, so that should a write fail the console
// shows what it shows when one thread does all: the lines of every piece
// up to the failing one. Of several failures the one met first in that
// order counts. The counts, the shows waiting and the failure are guarded
// by the pool's mutex.
struct PieceOutput {
  explicit PieceOutput(WorkPool& workPool) : pool(workPool) {}
  WorkPool& pool;
  TaskLine console{kOutputWaiting};
  TaskLine files{kOutputWaiting};
  std::size_t filesHanded = 0;  // tasks handed to the files line
  std::size_t filesDone = 0;    // and run
  std::size_t steps = 0;        // tasks handed to either, in the order of one thread
  std::deque<PendingShow> shows;
  bool handingShows = false;  // a thread hands the shows that are due
  bool moreShowsDue = false;  // and must look again before it stops
  std::size_t failedAt = std::numeric_limits<std::size_t>::max();
  std::exception_ptr failure;
};

// Whether the step that would come at `step` follows a failure already.
bool afterFailure(PieceOutput& out, std::size_t step) {
  std::lock_guard<std::mutex> hold(out.pool.mutex);
  return out.failedAt < step;
}

void noteFailure(PieceOutput& out, std::size_t step) {
  std::lock_guard<std::mutex> hold(out.pool.mutex);
  if (step < out.failedAt) {
    out.failedAt = step;
    out.failure = std::current_exception();
  }
}

void showPiece(PieceOutput& out, PendingShow& show) {
  if (afterFailure(out, show.step)) return;
  try {
    showHeld(show.shown, show.usersBefore);
  } catch (...) {
    noteFailure(out, show.step);
  }
}

// Hands the console line the shows whose extract lines before them are
// written, in their order; one thread at a time does so.
void handShowsDue(PieceOutput& out) {
  std::unique_lock<std::mutex> lock(out.pool.mutex);
  if (out.handingShows) {
    out.moreShowsDue = true;
    return;
  }
  out.handingShows = true;
  do {
    out.moreShowsDue = false;
    std::vector<std::shared_ptr<PendingShow>> due;
    while (!out.shows.empty() && out.shows.front().filesBefore <= out.filesDone) {
      due.push_back(std::make_shared<PendingShow>(std::move(out.shows.front())));
      out.shows.pop_front();
    }
    lock.unlock();
    for (const std::shared_ptr<PendingShow>& show : due) {
      handTask(out.pool, out.console, [&out, show] { showPiece(out, *show); });
    }
    lock.lock();
  } while (out.moreShowsDue);
  out.handingShows = false;
}

// Shows a piece's console lines after `usersBefore` callers.
void handShow(PieceOutput& out, ProgressLog shown, Count usersBefore) {
  {
    std::lock_guard<std::mutex> hold(out.pool.mutex);
    out.shows.push_back({std::move(shown), usersBefore, out.steps++, out.filesHanded});
  }
  handShowsDue(out);
}

// Hands a piece's extract lines on to those the whole analysis holds and
// writes what is due.
void handExtracts(PieceOutput& out, Extracts piece, Extracts& whole) {
  std::size_t step;
  {
    std::lock_guard<std::mutex> hold(out.pool.mutex);
    step = out.steps++;
    ++out.filesHanded;
  }
  auto lines = std::make_shared<Extracts>(std::move(piece));
  handTask(out.pool, out.files, [&out, lines, &whole, step] {
    if (!afterFailure(out, step)) {
      try {
        handOnExtracts(*lines, whole);
        writeExtracts(whole, kWriteBlock);
      } catch (...) {
        noteFailure(out, step);
      }
    }
    {
      std::lock_guard<std::mutex> hold(out.pool.mutex);
      ++out.filesDone;
    }
    handShowsDue(out);
  });
}

// Returns once everything handed is put out; then the first failure, if
// any, stops the analysis.
void waitForOutput(PieceOutput& out) {
  waitForLine(out.pool, out.files);
  handShowsDue(out);
  waitForLine(out.pool, out.console);
  std::lock_guard<std::mutex> hold(out.pool.mutex);
  if (out.failure) std::rethrow_exception(out.failure);
}

// followsOn() and join() take up every field of the store's totals: a
// field added to GeneralStats fails the build here until they take it up.
static_assert(fieldCount<GeneralStats>() == 5, "followsOn() and join() name every field");

// Joins a piece that follows on to the analysis of the log before it and
// puts out its lines, on the threads of `output` when given.
void join(CallerLogAnalysis& whole, EntryStage& stage, PieceAnalysis& piece, LineReport* report,
          PieceOutput* output) {
  CallerLogAnalysis& p = piece.analysis;
  GeneralStats& stats = whole.stats;
  addAll(stats.counters, p.stats.counters);
  addAll(stats.speedCounts, p.stats.speedCounts);
  addAll(stats.hourCounts, p.stats.hourCounts);
  bool closedCalls = p.progress.usersProcessed > 0;
  if (stats.firstDate.empty()) stats.firstDate = p.stats.firstDate;
  if (closedCalls) stats.lastDate = p.stats.lastDate;
  joinLogons(whole.logons, p.logons);

  joinState(whole.tally, whole.state, p.tally, p.state, p.start, closedCalls);

  if (output != nullptr) {
    handShow(*output, std::move(p.shown), whole.progress.usersProcessed);
  } else {
    showHeld(p.shown, whole.progress.usersProcessed);
  }
  increase(whole.progress.usersProcessed, p.progress.usersProcessed, "users of a piece");
  increase(whole.progress.newUsers, p.progress.newUsers, "new users of a piece");
  if (output != nullptr) {
    handExtracts(*output, std::move(p.extracts), whole.extracts);
  } else {
    handOnExtracts(p.extracts, whole.extracts);
  }
  if (report != nullptr) appendLineReport(*report, piece.lines);
  if (output == nullptr) putOutPiece(whole);
  if (piece.stage.held) {
    stage.begin = piece.stage.begin;
    stage.end = piece.stage.end;
    stage.held = true;
  }
}

void analyseInPieces(TextReader& log, CallerLogAnalysis& whole, EntryStage& stage, WorkPool& pool,
                     const AnalysisSpread& spread, LineReport* report, const RegionStart& start) {
  TextReader splitter = log.another();
  std::vector<LogPiece> pieces = splitCallerLog(splitter, pieceSize(spread), start);
  std::vector<std::unique_ptr<PieceAnalysis>> results(pieces.size());
  // With more than one job the joined pieces are put out beside the joining.
  std::optional<PieceOutput> output;
  if (pool.jobs > 1) output.emplace(pool);
  PieceOutput* out = output ? &*output : nullptr;
  PieceSteps steps;
  steps.alone = [&](std::size_t i) {
    auto result = std::make_unique<PieceAnalysis>(whole.config, whole.doorTitles, whole.lists);
    try {
      TextReader reader = log.another();
      analysePiece(reader, result->analysis, result->stage, pieces[i], false,
                   report != nullptr ? &result->lines : nullptr);
      result->reachedEnd = reader.atEnd();
    } catch (...) {
      result->failure = std::current_exception();
    }
    results[i] = std::move(result);
  };
  steps.follows = [&](std::size_t i) {
    return results[i]->failure == nullptr && followsOn(whole, *results[i]);
  };
  steps.join = [&](std::size_t i) {
    std::unique_ptr<PieceAnalysis> result = std::move(results[i]);
    join(whole, stage, *result, report, out);
    return result->reachedEnd;
  };
  // A piece that cannot stand on its own (or holds too much to be held) is
  // read again after the pieces before it, which makes any failure in it
  // the one reading the whole log meets first; its own record of lines goes
  // with it.
  steps.redo = [&](std::size_t i) {
    results[i].reset();
    if (out != nullptr) waitForOutput(*out);
    analyseOnWhole(log, whole, stage, pieces[i], report);
    putOutPiece(whole);
    return log.atEnd();
  };
  std::size_t endPiece;  // the piece in which the log ends
  try {
    // With many jobs the pieces take those that the two lines of output
    // and the lines beside the analysis leave, so that those keep up; with
    // few, all of them.
    unsigned jobs = pool.jobs;
    unsigned lines = 2 + spread.linesBeside;
    unsigned pieceJobs = jobs > lines && jobs - lines >= (jobs + 1) / 2 ? jobs - lines : jobs;
    endPiece = runPieces(pool, pieceJobs, pieceJobs + 2, pieces.size(), steps);
  } catch (...) {
    // What was handed to be put out comes before the failure met here, and
    // so does a failure in putting it out.
    if (out != nullptr) waitForOutput(*out);
    throw;
  }
  if (out != nullptr) waitForOutput(*out);
  // The reader of the log ends where one reading of the whole log ends, so
  // that its extent is what was counted: its last piece is read once more.
  log.seek(pieces[endPiece].begin);
  while (!log.atEnd()) log.readLineView();
}

}  // namespace

void saveStage(Stage& files, TextReader& log, const EntryStage& stage) {
  writeLastCall(files, stage.path, log, stage.begin, stage.end);
}

std::vector<LogPiece> splitCallerLog(TextReader& log, std::uint64_t pieceBytes,
                                     const RegionStart& start) {
  std::vector<LogPiece> pieces;
  auto afterSeparator = [](std::string_view line) { return line == kEntrySeparator; };
  for (const TextPiece& piece : splitAtLineStarts(log, start.offset, pieceBytes, afterSeparator)) {
    pieces.push_back({piece.begin, piece.end, pieces.empty() && start.preamble});
  }
  return pieces;
}

std::uint64_t pieceSize(const AnalysisSpread& spread) {
  return spread.pieceBytes != 0 ? spread.pieceBytes : kPieceBytes;
}

void analyseCallerLog(PhaseContext& context, TextReader& log, const Configuration& config,
                      GeneralStats& stats, const AnalysisSpread& spread, LineReport* report,
                      const ExtractTaps& taps, const RegionStart& start, NightLogons* logons) {
  Stage& files = context.stage;
  stats = readStats(context, DataRead::kOrCreate);
  DoorTitleIndex titles = indexDoorTitles(config);
  ExclusionLists lists = loadExclusionLists(files);
  CallerLogAnalysis analysis{config, stats, titles, lists, openExtracts(files, taps)};
  EntryStage stage;
  stage.path = hostPath(files, dosJoin(headLine(config, 5), kLastCallFile));
  replaceFile(files, stage.path, "", FileKind::kWork);

  try {
    if (context.pool.jobs <= 1 && spread.pieceBytes == 0) {
      analyseInPlace(log, analysis, stage, spread, report, start);
    } else {
      analyseInPieces(log, analysis, stage, context.pool, spread, report, start);
    }
  } catch (...) {
    // What was shown before the failure stays shown.
    showHeldLines(analysis);
    throw;
  }
  showHeldLines(analysis);
  saveStage(files, log, stage);

  writeBulletinCounts(analysis.extracts, analysis.state.bulletinReads);
  closeExtracts(analysis.extracts);
  saveStats(files, stats);
  showSummary(analysis.progress);
  if (logons != nullptr) *logons = std::move(analysis.logons);
}

}  // namespace quorvale
