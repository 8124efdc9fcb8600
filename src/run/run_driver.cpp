#include "run/run_driver.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include "bulletin/general_usage.h"
#include "callerlog/caller_log.h"
#include "callerlog/general_stats.h"
#include "callerlog/progress.h"
#include "common/console.h"
#include "common/failure.h"
#include "common/files.h"
#include "common/paths.h"
#include "common/text_reader.h"
#include "items/item_phases.h"
#include "run/configuration.h"
#include "run/housekeeping.h"
#include "run/switches.h"
#include "users/user_phase.h"

namespace quorvale {

namespace {

constexpr const char* kVersionText = "Quorvale version 1.00";

void showBanner() {
  console::setTextColour(console::kWhite);
  console::setBackground(console::kBlue);
  console::clearScreen();
  console::lineBreak();
  console::writeLine(std::string(24, ' ') + kVersionText);
  console::writeLine("        Caller statistics and bulletins for TriBBS, native Linux edition");
  console::lineBreak();
  console::lineBreak();
}

void showSwitches(const std::vector<std::string>& args) {
  for (const std::string& line : switchLegend()) console::writeLine(line);
  console::setTextColour(console::kYellow);
  for (const std::string& line : switchEcho(args)) console::writeLine(line);
}

// Opens the analysed caller log, creating it empty when it is missing. The
// TriBBS directory and its Mwork folder must exist: they are never created.
TextReader openCallerLog(const Configuration& config) {
  std::string path = analysedLogPath(headLine(config, 5));
  if (std::optional<TextReader> log = TextReader::open(path, path)) return std::move(*log);
  std::string directory = parentDirectory(path);
  if (!directoryExists(directory)) {
    fail(directory + ": directory not found (the caller log is read from the Mwork folder of " +
         "the TriBBS directory named by configuration line 5, \"" + headLine(config, 5) + "\")");
  }
  replaceFile(path, "");
  return TextReader::openOrFail(path, path);
}

// The phases of a run, in their fixed order (steps 11 to 18).
void runPhases(const RunSwitches& switches, const Configuration& config, TextReader& log,
               GeneralStats& stats) {
  analyseCallerLog(log, config, stats);
  runGeneralUsagePhase();
  if (!switches.excludeUsers) runUserStatisticsPhase();
  if (!switches.excludeDownloads) runDownloadsPhase();
  if (!switches.excludeDoors) runDoorsPhase();
  if (!switches.excludeConferences) runConferencesPhase();
  if (!switches.excludeBulletins) runBulletinsReadPhase();
  runCleanUp();
}

}  // namespace

int runQuorvale(const std::vector<std::string>& args) {
  revealDataFiles();
  showBanner();
  std::signal(SIGINT, SIG_IGN);
  console::delay(1000);
  showSwitches(args);
  console::delay(1000);
  RunSwitches switches = parseSwitches(args);

  Configuration config = readConfiguration();
  GeneralStats stats;
  if (!switches.appendData) resetAccumulatedData(config, stats);
  TextReader log = openCallerLog(config);

  console::clearScreen();
  showLegend();
  runPhases(switches, config, log, stats);

  deleteWorkFiles();
  hideDataFiles();
  handOverCallerLog();
  console::lineBreak();
  return 0;
}

}  // namespace quorvale
