/*
 * Reads the stored history under the board's lock, then formats it into one text and writes that
 * out, so a failure while reading prints nothing.
 */
#include "run/history_command.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "common/failure.h"
#include "fs/directory_lock.h"
#include "history/history_report.h"
#include "history/history_store.h"

namespace quorvale {

int printHistory(const std::string& unit, const std::string& since) {
  DirectoryLock lock = lockDirectory(".", true);
  if (!lock.taken()) {
    fail("a run is in progress on this board (pid " +
         (lock.holder > 0 ? std::to_string(lock.holder) : std::string("unknown")) +
         "); ask again when it has ended");
  }
  // A unit that does not parse falls back to nights instead of failing.
  HistoryUnit by = parseHistoryUnit(unit).value_or(HistoryUnit::kNight);
  std::optional<std::string> from;
  if (!since.empty()) from = parseSince(since, std::time(nullptr));
  std::vector<HistoryLine> lines;
  if (std::optional<HistoryStore> store = openHistoryToRead(kHistoryFile)) {
    lines = readHistoryLines(*store, by, from);
  }
  std::string text = formatHistoryLines(lines, by, ::isatty(STDOUT_FILENO) == 1);
  // Standard output is buffered, so a full disk may show only at the flush; without it, lost text
  // could still end in exit code 0.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    fail("cannot write the history to standard output");
  }
  return 0;
}

}  // namespace quorvale
