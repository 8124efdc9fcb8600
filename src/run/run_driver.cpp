#include "run/run_driver.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "board/configuration.h"
#include "board/general_stats.h"
#include "board/tribbs_files.h"
#include "board/version.h"
#include "bulletin/general_usage.h"
#include "callerlog/caller_log.h"
#include "callerlog/line_report.h"
#include "callerlog/log_region.h"
#include "callerlog/progress.h"
#include "common/console.h"
#include "common/failure.h"
#include "common/parallel.h"
#include "fs/commit.h"
#include "fs/content_hash.h"
#include "fs/directory_lock.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "fs/phase_context.h"
#include "fs/stage.h"
#include "fs/text_reader.h"
#include "history/history_night.h"
#include "history/history_store.h"
#include "items/item_phases.h"
#include "run/board_check.h"
#include "run/housekeeping.h"
#include "run/merges_ahead.h"
#include "run/phases.h"
#include "run/run_record.h"
#include "run/switches.h"
#include "users/user_bulletins.h"
#include "users/user_phase.h"

namespace quorvale {

namespace {

void showBanner() {
  console::setTextColour(console::kWhite);
  console::setBackground(console::kBlue);
  console::clearScreen();
  console::lineBreak();
  console::writeLine(std::string(24, ' ') + kScreenVersionText);
  console::writeLine("        Caller statistics and bulletins for TriBBS, native Linux edition");
  console::lineBreak();
  console::lineBreak();
}

void showSwitches(const std::vector<std::string>& args) {
  for (const std::string& line : switchLegend()) console::writeLine(line);
  console::setTextColour(console::kYellow);
  for (const std::string& line : switchEcho(args)) console::writeLine(line);
}

std::string configuredLogName(const Configuration& config) {
  return dosJoin(headLine(config, 5), kAnalysedLog);
}

// Opens the analysed caller log, creating it empty when it is missing (a
// warning). The
// TriBBS directory and its Mwork folder must exist: they are never created.
TextReader openCallerLog(Stage& stage, const Configuration& config) {
  std::string path = analysedLogPath(stage, headLine(config, 5));
  if (std::optional<TextReader> log = TextReader::open(stage, path, path)) return std::move(*log);
  std::string directory = parentDirectory(path);
  if (!directoryExists(directory)) {
    fail(directory + ": directory not found (the caller log is read from the Mwork folder of " +
         "the TriBBS directory named by configuration line 5, \"" + headLine(config, 5) + "\")");
  }
  replaceFile(stage, path, "");
  console::warn(missingAnalysedLogWarning(headLine(config, 5)));
  return TextReader::openOrFail(stage, path, path);
}

// The reader of the log ends where the region ends: every piece, the hash,
// the hand-over and the rotation then use exactly those bytes. A Ctrl-Z
// that ends the region is read, so that the reader notes it.
void limitToRegion(TextReader& log, const LogRegion& region) {
  log.limitTo(region.atCtrlZ ? region.end + 1 : region.end);
}

// What the run does with the analysed log: how far it was handed over
// before (and the hash of that prefix), and the region it counts.
struct LogPlan {
  LogContinuation continued;
  ContentHash handedHash;
  LogRegion region;
};

// Under /A a continued log is counted from where it was handed over; without
// it, or with --recount, from its first byte. The lines before the first
// separator are passed over only at the head of a log no run has counted.
LogPlan planLog(const TextReader& log, const std::optional<RunRecord>& record, bool countAll) {
  LogPlan plan;
  plan.continued = continuationOf(log, record);
  if (plan.continued.handed > 0) plan.handedHash = record->handedHash;
  RegionStart start{plan.continued.handed,
                    plan.continued.handed == 0 && !plan.continued.headContinued};
  if (countAll) start = RegionStart{0, !plan.continued.headContinued};
  plan.region = findLogRegion(log, start);
  return plan;
}

// The record of the last run, for the hand-over: without /A a record that
// cannot be read is passed over (a new log), as it was before.
std::optional<RunRecord> recordForHandOver(Stage& stage, const RunSwitches& switches) {
  if (switches.appendData) return readRunRecord(stage);
  try {
    return readRunRecord(stage);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// A second name for the analysed log as it is read, so that the commit
// hands over what was counted even if a new log takes its place meanwhile;
// a log that the run created is empty and needs none.
std::string pinCallerLog(Stage& stage, const Configuration& config) {
  std::string path = analysedLogPath(stage, headLine(config, 5));
  return stage.state(path) == StagedState::kUntouched ? pinFile(stage, path) : std::string();
}

}  // namespace

// What the phases are handed: the analysis reads the open log with the
// configuration and fills the statistics; the later phases read their
// files again themselves.
struct PhaseInputs {
  Stage& stage;  // the run's
  const Configuration& config;
  TextReader& log;
  const LogRegion& region;
  GeneralStats& stats;
  WorkPool& pool;
  std::uint64_t pieceBytes;  // of the analysis (0: by the log's size)
  LineReport* lineReport;    // nullptr: no report of unrecognised lines
  MergesAhead* ahead;        // nullptr: every phase loads and merges on its own
  // The hash of the bytes the analysis counted, taken by a task of the pool
  // while the later phases run.
  TaskLine hashing{1};
  std::optional<ContentHash> countedHash = std::nullopt;
  // For the history: the night's logons; the tables the phases make of
  // their extracts; its other extracts, read by a task of the pool while
  // the later phases run.
  NightLogons logons{};
  std::size_t newUsersBefore = 0;
  LeftOutPhases leftOut{};  // the phases the run leaves out
  NightTables made{};       // what the phases made of their extracts
  // The lists of those tables, each made by a task of the pool once its
  // phase has ended, while the later phases run.
  std::array<TaskLine, 4> listing{TaskLine{1}, TaskLine{1}, TaskLine{1}, TaskLine{1}};
  TaskLine nightReading{1};
  std::optional<HistoryNight> night = std::nullopt;
  // The lists of the night's logons, made by a task of the pool as soon as
  // the analysis ends.
  TaskLine logonListing{1};
  std::optional<std::vector<NightList>> logonLists = std::nullopt;
  std::exception_ptr nightFailure = nullptr;
  // However the run ends, the hash and the reading have ended first.
  ~PhaseInputs() {
    waitForLine(pool, hashing);
    waitForLine(pool, nightReading);
    waitForLine(pool, logonListing);
    for (TaskLine& line : listing) waitForLine(pool, line);
  }
};

namespace {

// Starts hashing the bytes of the log that the analysis counted: a second
// pass over them through a fixed buffer, beside the phases that follow.
void startHashOfCountedBytes(PhaseInputs& in) {
  std::uint64_t length = in.log.extentRead().length;
  handTask(in.pool, in.hashing, [&in, path = in.log.reopenName(), length] {
    in.countedHash = hashFilePrefix(path, length);
  });
}

// Starts reading the night's extracts for the history, beside the phases
// that follow (which only read them too).
void startReadingNight(PhaseInputs& in) {
  handTask(in.pool, in.nightReading, [&in] {
    try {
      HistoryNight night;
      readNightExtracts(in.stage, night, in.newUsersBefore, in.pool, in.leftOut);
      in.night = std::move(night);
    } catch (...) {
      in.nightFailure = std::current_exception();
    }
  });
}

// Starts making the lists of the night's logons; a failure leaves them to
// nightOfRun().
void startLogonLists(PhaseInputs& in) {
  handTask(in.pool, in.logonListing, [&in] {
    try {
      in.logonLists = logonLists(in.logons.speeds, in.logons.dates);
    } catch (...) {
      in.logonLists.reset();
    }
  });
}

// Starts making the list of the night's table k (NightTables) that its
// phase, just ended, made; a failure leaves it to takeNightTables().
void startNightList(PhaseInputs& in, std::size_t k) {
  handTask(in.pool, in.listing[k], [&in, k] {
    try {
      in.made.lists[k] = listOfMadeTable(in.made, k, &in.pool);
    } catch (...) {
      in.made.lists[k].reset();
    }
  });
}

ContentHash countedHash(PhaseInputs& in) {
  waitForLine(in.pool, in.hashing);
  std::optional<ContentHash> hash = in.countedHash;
  if (!hash) {
    failFile(analysedLogPath(in.stage, headLine(in.config, 5)), "cannot read it again to hash it");
  }
  return *hash;
}

// The merges started beside the analysis.
unsigned mergesBeside(const PhaseInputs& in) {
  if (in.ahead == nullptr) return 0;
  const ExtractTaps& taps = in.ahead->taps;
  unsigned merges = 0;
  for (BlockStream* tap : {taps.users, taps.downloads, taps.doors, taps.conferences}) {
    merges += tap != nullptr ? 1 : 0;
  }
  return merges;
}

// The end of the night's region and the hash of the log up to there: a
// Ctrl-Z that ended the reading goes with the counted bytes, and what
// follows it is a later night's.
struct RegionEnd {
  std::uint64_t length = 0;
  ContentHash hash;
};

RegionEnd endOfRegion(const TextReader& log, const ContentHash& hash) {
  const TextReader::Extent counted = log.extentRead();
  if (!counted.atCtrlZ) return {counted.length, hash};
  std::optional<ContentHash> withCtrlZ = hashFilePrefix(log.reopenName(), counted.length + 1);
  if (!withCtrlZ) failFile(log.name(), "cannot read it again to hash it");
  return {counted.length + 1, *withCtrlZ};
}

// A Ctrl-Z with bytes after it ends the night's reading: said in one
// warning on every run that meets it (a Ctrl-Z as the last byte, the DOS
// habit, is none).
void warnOfCtrlZ(const Configuration& config, const TextReader::Extent& counted,
                 std::uint64_t bytesAfter) {
  if (!counted.atCtrlZ || bytesAfter == 0) return;
  console::warn(configuredLogName(config) + ": a Ctrl-Z at byte " + std::to_string(counted.length) +
                " ended the reading; the " + std::to_string(bytesAfter) +
                " bytes after it wait for the next run.");
}

std::string configuredLogName(const Configuration& config);

// The night as the history keeps it: what the analysis and the extracts
// gave, the counters it added to the store, the log and its counted bytes.
HistoryNight nightOfRun(PhaseInputs& in, const GeneralStats& statsBefore,
                        const TextReader::Extent& counted, const ContentHash& hash,
                        const std::string& switches, bool newPeriod) {
  waitForLine(in.pool, in.nightReading);
  waitForLine(in.pool, in.logonListing);
  for (TaskLine& line : in.listing) waitForLine(in.pool, line);
  if (in.nightFailure) std::rethrow_exception(in.nightFailure);
  HistoryNight night = std::move(*in.night);
  takeNightTables(night, std::move(in.made), in.leftOut, in.stage, in.pool);
  night.countedAt = localIsoTime();
  night.logHash = hashText(hash);
  night.key = newNightKey(night.countedAt, night.logHash);
  night.firstLogon = in.logons.first;
  night.lastLogon = in.logons.last;
  night.log = configuredLogName(in.config);
  night.logOffset = in.region.begin;
  night.logLength = counted.length;
  night.switches = switches;
  night.newPeriod = newPeriod;
  night.counters = nightCounters(statsBefore, in.stats);
  night.speeds = std::move(in.logons.speeds);
  night.dates = std::move(in.logons.dates);
  // The lists of the logons before those the task made of the extracts.
  std::vector<NightList> lists =
      in.logonLists ? std::move(*in.logonLists) : logonLists(night.speeds, night.dates);
  for (NightList& list : night.lists) lists.push_back(std::move(list));
  night.lists = std::move(lists);
  return night;
}

// An item phase: what its merge beside the analysis gave, and its table of
// the night.
void runItem(const PhaseSpec& phase, PhaseInputs& in, PhaseContext& context) {
  std::optional<ItemTableAhead> ahead;
  if (phase.itemMerge != nullptr) ahead = takeAhead(in.ahead, phase.itemMerge);
  runItemPhase(context, *phase.item, std::move(ahead),
               phase.itemNight != nullptr ? &(in.made.*phase.itemNight) : nullptr);
}

void startItem(const PhaseSpec& phase, Stage& stage, MergesAhead& ahead, WorkPool& pool) {
  MergeAhead<ItemTableAhead>& merge = ahead.*phase.itemMerge;
  startItemMerge(stage, *phase.item, merge.stream, pool, merge.table);
  ahead.taps.*phase.tap = &merge.stream;
}

void checkItem(const PhaseSpec& phase, PhaseContext& context) {
  phase.item->check(context, *phase.item);
}

// The list bulletins of an item phase's sections, their titles without the
// blanks that pad them.
std::vector<ListLine> itemLists(const PhaseSpec& phase) {
  std::vector<ListLine> lists;
  for (const RankedSection& section : phase.item->sections) {
    std::string title = section.title;
    title.erase(title.find_last_not_of(' ') + 1);
    lists.push_back({section.stemLine, std::move(title)});
  }
  return lists;
}

std::vector<ListLine> userLists(const PhaseSpec&) {
  std::vector<ListLine> lists;
  for (const UserSection& section : userSections())
    lists.push_back({section.configurationLine, section.title});
  return lists;
}

// The record of an item phase: its data file and list bulletins those of
// `item`; its merge beside the analysis (nullptr: none) and its table of
// the night (nullptr, -1: none).
constexpr PhaseSpec itemPhase(const char* name, bool RunSwitches::*excludedBy,
                              const ItemPhase& item, MergeAhead<ItemTableAhead> MergesAhead::*merge,
                              BlockStream* ExtractTaps::*tap,
                              std::optional<ItemTable> NightTables::*night, int nightTable) {
  return {.name = name,
          .excludedBy = excludedBy,
          .dataFile = dataFileOf(*item.lines),
          .item = &item,
          .lists = itemLists,
          .check = checkItem,
          .startMerge = merge != nullptr ? startItem : nullptr,
          .itemMerge = merge,
          .tap = tap,
          .run = runItem,
          .itemNight = night,
          .nightTable = nightTable};
}

// The phases of a run, in their fixed order (steps 11 to 18).
const PhaseSpec kPhases[] = {
    {.name = "caller-log analysis",
     .run =
         [](const PhaseSpec&, PhaseInputs& in, PhaseContext& context) {
           analyseCallerLog(context, in.log, in.config, in.stats, {in.pieceBytes, mergesBeside(in)},
                            in.lineReport, in.ahead != nullptr ? in.ahead->taps : ExtractTaps{},
                            RegionStart{in.region.begin, in.region.preamble}, &in.logons);
           startHashOfCountedBytes(in);
           startLogonLists(in);
           startReadingNight(in);
         }},
    {.name = "general usage",
     .run = [](const PhaseSpec&, PhaseInputs&,
               PhaseContext& context) { runGeneralUsagePhase(context); }},
    {.name = "user statistics",
     .excludedBy = &RunSwitches::excludeUsers,
     .dataFile = kUserDataFile,
     .lists = userLists,
     .check = [](const PhaseSpec&,
                 PhaseContext& context) { readUserData(context, DataRead::kChecked); },
     .startMerge =
         [](const PhaseSpec& phase, Stage& stage, MergesAhead& ahead, WorkPool& pool) {
           startUserMerge(stage, ahead.userTable.stream, pool, ahead.userTable.table);
           ahead.taps.*phase.tap = &ahead.userTable.stream;
         },
     .tap = &ExtractTaps::users,
     .run =
         [](const PhaseSpec&, PhaseInputs& in, PhaseContext& context) {
           runUserStatisticsPhase(context, takeAhead(in.ahead, &MergesAhead::userTable),
                                  &in.made.users);
         },
     .nightTable = 0},
    itemPhase("downloads", &RunSwitches::excludeDownloads, kDownloadsPhase,
              &MergesAhead::downloadTable, &ExtractTaps::downloads, &NightTables::downloads, 1),
    itemPhase("doors", &RunSwitches::excludeDoors, kDoorsPhase, &MergesAhead::doorTable,
              &ExtractTaps::doors, &NightTables::doors, 2),
    itemPhase("conferences", &RunSwitches::excludeConferences, kConferencesPhase,
              &MergesAhead::conferenceTable, &ExtractTaps::conferences, &NightTables::conferences,
              3),
    itemPhase("bulletins read", &RunSwitches::excludeBulletins, kBulletinsReadPhase, nullptr,
              nullptr, nullptr, -1),
    {.name = "clean-up",
     .run = [](const PhaseSpec&, PhaseInputs&, PhaseContext& context) { runCleanUp(context); }},
};

// Runs one phase on `context`; once a phase with a table of the night has
// ended, a task of the pool makes its list.
void runPhase(const PhaseSpec& phase, PhaseInputs& inputs, PhaseContext& context) {
  phase.run(phase, inputs, context);
  if (phase.nightTable >= 0) startNightList(inputs, static_cast<std::size_t>(phase.nightTable));
}

}  // namespace

std::span<const PhaseSpec> runPhases() {
  return kPhases;
}

bool leftOutBy(const PhaseSpec& phase, const RunSwitches& switches) {
  return phase.excludedBy != nullptr && switches.*phase.excludedBy;
}

std::vector<const char*> phaseDataFiles() {
  std::vector<const char*> names;
  for (const PhaseSpec& phase : kPhases) {
    if (phase.dataFile != nullptr) names.push_back(phase.dataFile);
  }
  return names;
}

namespace {

using Clock = std::chrono::steady_clock;

// Marks the end of one step of the run: its wall time since the end of the
// step before goes to `timings`.
void endStep(const char* name, Clock::time_point& stepStart, std::vector<StepTime>* timings) {
  Clock::time_point now = Clock::now();
  if (timings != nullptr) {
    timings->push_back({name, std::chrono::duration<double>(now - stepStart).count()});
  }
  stepStart = now;
}

// The phases after the analysis read and write files of their own (the
// main bulletin only by appends): they run side by side, each on a child
// stage of the run's with its console output held, and the run's stage
// adopts them in their fixed order. The first phase in that order that
// fails stops the run with its message, as on one thread; what the phases
// after it did is discarded with their child stages.
void runBesideEachOther(const std::vector<const PhaseSpec*>& phases, PhaseInputs& inputs,
                        std::vector<StepTime>* timings) {
  std::size_t count = phases.size();
  std::vector<std::unique_ptr<BesidePhase>> beside;
  for (std::size_t i = 0; i < count; ++i) {
    beside.push_back(std::make_unique<BesidePhase>(inputs.stage, inputs.pool));
  }
  std::vector<std::exception_ptr> failures(count);
  std::vector<double> seconds(count);
  auto work = [&](std::size_t i) {
    Clock::time_point start = Clock::now();
    PhaseContext context = beside[i]->context();
    try {
      runPhase(*phases[i], inputs, context);
    } catch (...) {
      failures[i] = std::current_exception();
    }
    seconds[i] = std::chrono::duration<double>(Clock::now() - start).count();
  };
  auto take = [&](std::size_t i) {
    adoptPhase(inputs.stage, *beside[i]);
    if (failures[i]) std::rethrow_exception(failures[i]);
    if (timings != nullptr) timings->push_back({phases[i]->name, seconds[i], true});
  };
  runInOrder(inputs.pool, count, inputs.pool.jobs, count, work, take);
}

void runPhases(const RunSwitches& switches, PhaseInputs& inputs, Clock::time_point& stepStart,
               std::vector<StepTime>* timings) {
  std::vector<const PhaseSpec*> later;
  for (const PhaseSpec& phase : kPhases) {
    if (leftOutBy(phase, switches)) continue;
    if (&phase != &kPhases[0] && inputs.pool.jobs > 1) {
      later.push_back(&phase);
      continue;
    }
    PhaseContext context{inputs.stage, inputs.pool};
    runPhase(phase, inputs, context);
    endStep(phase.name, stepStart, timings);
  }
  if (later.empty()) return;
  runBesideEachOther(later, inputs, timings);
  endStep("phases side by side", stepStart, timings);
}

// The board's lock, held until the run ends.
struct BoardLock {
  DirectoryLock lock = lockDirectory(".");
  BoardLock() {
    if (!lock.taken()) {
      std::string pid = lock.holder > 0 ? std::to_string(lock.holder) : std::string("unknown");
      if (lock.heldShared) {
        fail("the board is being read (pid " + pid +
             ", --show or --no-run); start the run again when that ends");
      }
      fail("another run is in progress on this board (pid " + pid + ")");
    }
  }
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;
};

// An interrupted run's commit that this run completed (`completed`), and
// the record that run wrote when it wrote one.
struct InterruptedRun {
  bool completed = false;
  std::optional<RunRecord> record;
};

// Completes the commit of a run that was interrupted, when there is one.
InterruptedRun completeInterruptedRun(WorkPool& pool) {
  // Its steps must lie in the board's directories as the configuration
  // names them (only the data directory when it cannot be read).
  Stage inPlace = Stage::inPlace();
  std::vector<std::string> lines;
  try {
    lines = configurationLines(inPlace, 20);
  } catch (const Failure&) {
  }
  if (!completeUnfinishedCommit(pool, kJournalFile, boardDirectories(inPlace, lines))) return {};
  return {true, readRunRecord(inPlace)};
}

// After --rotate the log begins where the handed-over bytes ended: nothing
// of it has been handed over, and its head follows a counted region.
RunRecord rotatedRecord(RunRecord record) {
  record.handed = 0;
  record.handedHash = HashStream().result();
  record.headContinued = true;
  return record;
}

// Whether the run ends before the reset: the night it would count was
// counted already. Said in one line on the console.
bool countedAlready(Stage& stage, const Configuration& config, const RunSwitches& switches,
                    const RunChoices& choices, const InterruptedRun& interrupted) {
  if (choices.recount) return false;
  std::string logPath = analysedLogPath(stage, headLine(config, 5));
  // The same command again after an interruption: the night it asked for
  // is complete now (what a live board added since waits for the next run).
  const std::optional<RunRecord>& completed = interrupted.record;
  if (interrupted.completed && completed &&
      completed->switches == recordedSwitches(switches, choices.rotate) &&
      (choices.rotate || hashFilePrefix(logPath, completed->length) == completed->hash)) {
    console::warn(
        "That run was this same command, so this run ends here; --recount counts "
        "the caller log again.");
    return true;
  }
  if (!switches.appendData) return false;
  std::optional<RunRecord> record = readRunRecord(stage);
  // A FIFO or device is not waited for: it holds no counted bytes.
  if (!record || !holdsOrdinaryFile(logPath)) return false;
  std::optional<TextReader> log = TextReader::open(stage, logPath, logPath);
  if (!log) return false;
  // Nothing follows what was handed over but what waits for a later run.
  LogPlan plan = planLog(*log, record, false);
  if (plan.continued.handed == 0 || plan.region.end > plan.region.begin) return false;
  console::warn("The caller log " + configuredLogName(config) +
                " was already counted by the run of " + record->date +
                "; --recount counts it again.");
  return true;
}

}  // namespace

int runQuorvale(WorkPool& pool, const std::vector<std::string>& args, const RunChoices& choices,
                std::vector<StepTime>* timings, UnrecognisedReport* unrecognised) {
  Clock::time_point stepStart = Clock::now();
  BoardLock lock;
  HistoryStore history = openHistoryForRun(kHistoryFile);
  InterruptedRun interrupted = completeInterruptedRun(pool);
  completePendingNights(history, kPendingNightFile);
  // The run's stage: whatever way the run ends before its commit, the
  // staged files go with it.
  Stage stage = Stage::forRun(kJournalFile, pool);
  revealDataFiles(stage);
  showBanner();
  std::signal(SIGINT, SIG_IGN);
  console::delay(1000);
  showSwitches(args);
  console::delay(1000);
  if (interrupted.completed) {
    console::writeLine(
        "Completed the commit of the run of " +
        (interrupted.record ? interrupted.record->date : std::string("unknown date")) +
        ", which had been interrupted.");
  }
  RunSwitches switches = parseSwitches(args);

  Configuration config = readConfiguration(stage);
  removeLeftoversOfKilledRuns(stage, config);
  if (countedAlready(stage, config, switches, choices, interrupted)) return 0;
  requireRunnableBoard(stage, switches,
                       {choices.rotate, choices.json, choices.unrecognised, choices.html});
  PendingNights nights;
  const LeftOutPhases leftOut{switches.excludeUsers, switches.excludeDownloads,
                              switches.excludeDoors, switches.excludeConferences,
                              switches.excludeBulletins};
  if (!history.begun) {
    nights.before = totalsBeforeHistory(stage, pool, !switches.appendData, leftOut);
  }
  GeneralStats stats;
  if (!switches.appendData) resetAccumulatedData(stage, config, stats);
  PhaseContext onRun{stage, pool};
  GeneralStats statsBefore = readStats(onRun, DataRead::kIfAny);
  TextReader log = openCallerLog(stage, config);
  std::string pinnedLog = pinCallerLog(stage, config);
  const LogPlan plan =
      planLog(log, recordForHandOver(stage, switches), !switches.appendData || choices.recount);
  limitToRegion(log, plan.region);

  console::clearScreen();
  showLegend();
  endStep("set-up", stepStart, timings);
  LineReport lineReport;
  // With more than one job, the phases' tables are merged beside the analysis.
  MergesAhead ahead;
  bool beside = pool.jobs > 1;
  if (beside) startMergesAhead(stage, ahead, pool, switches);
  PhaseInputs inputs{stage,
                     config,
                     log,
                     plan.region,
                     stats,
                     pool,
                     choices.pieceBytes,
                     unrecognised != nullptr ? &lineReport : nullptr,
                     beside ? &ahead : nullptr};
  inputs.newUsersBefore = countNewUsers(stage);
  inputs.leftOut = leftOut;
  runPhases(switches, inputs, stepStart, timings);

  TextReader::Extent counted = log.extentRead();
  ContentHash hash = countedHash(inputs);
  nights.night = nightOfRun(inputs, statsBefore, counted, hash,
                            recordedSwitches(switches, choices.rotate), !switches.appendData);
  if (nights.before) {
    nights.before->key = nights.night.key + "/before";
    nights.before->countedAt = nights.night.countedAt;
  }
  deleteWorkFiles(stage);
  // The hand-over goes on from where the last one ended, up to the end of
  // the region (or of what was handed over, when a count from the first
  // byte ended before it).
  const RegionEnd regionEnd = endOfRegion(log, hash);
  const std::uint64_t bytesAfter = log.byteSize() - std::min(log.byteSize(), regionEnd.length);
  const std::uint64_t handedBefore = plan.continued.handed;
  const bool handedFurther = regionEnd.length >= handedBefore;
  const std::uint64_t handed = handedFurther ? regionEnd.length : handedBefore;
  const ContentHash handedHash = handedFurther ? regionEnd.hash : plan.handedHash;
  RunRecord record{configuredLogName(config),
                   counted.length,
                   hash,
                   runDate(),
                   recordedSwitches(switches, choices.rotate),
                   handed,
                   handedHash,
                   plan.continued.headContinued};
  if (choices.rotate) record = rotatedRecord(std::move(record));
  writeRunRecord(stage, record);
  std::string pendingNights = hostPath(stage, kPendingNightFile);
  writePendingNights(stage, pendingNights, nights);
  hideDataFiles(stage);
  commitStage(stage, pool,
              handOverCallerLog(stage, handedBefore, handed, handedHash, pinnedLog,
                                log.reopenName(), choices.rotate),
              [&] { writeCommittedNights(history, nights, pendingNights); });
  warnOfCtrlZ(config, counted, bytesAfter);
  console::lineBreak();
  endStep("housekeeping", stepStart, timings);
  if (unrecognised != nullptr) {
    writeLineReport(stage, unrecognised->path, log, lineReport);
    unrecognised->summary = lineReportSummary(lineReport, unrecognised->path);
    unrecognised->lines = std::move(lineReport);
    endStep("unrecognised report", stepStart, timings);
  }
  return 0;
}

host::File lockBoardForReading() {
  // Before any run of its own: the board as it stands.
  Stage inPlace = Stage::inPlace();
  if (!fileExists(inPlace, hostPath(inPlace, kConfigurationFile))) return host::File();
  DirectoryLock lock = lockDirectory(".", true);
  if (!lock.taken()) {
    fail("a run is in progress on this board (pid " +
         (lock.holder > 0 ? std::to_string(lock.holder) : std::string("unknown")) +
         "); try again when it ends");
  }
  host::File held = std::move(lock.file);
  if (notRegularFile(inPlace, kJournalFile) != nullptr || fileExists(inPlace, kJournalFile)) {
    fail(std::string(kJournalFile) +
         ": the commit of the last run is unfinished; the next run completes it");
  }
  return held;
}

std::string formatTimings(const std::vector<StepTime>& timings) {
  std::string out = "Wall time of each step of the run, in seconds:\n";
  double total = 0;
  char line[80];
  for (const StepTime& step : timings) {
    if (step.beside) {
      // The phases that ran side by side count once, in the step after them.
      std::snprintf(line, sizeof line, "    %-20s%10.3f\n", step.name, step.seconds);
      out += line;
      continue;
    }
    std::snprintf(line, sizeof line, "  %-22s%10.3f\n", step.name, step.seconds);
    out += line;
    total += step.seconds;
  }
  std::snprintf(line, sizeof line, "  %-22s%10.3f\n", "whole run", total);
  out += line;
  return out;
}

}  // namespace quorvale
