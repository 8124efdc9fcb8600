/*
 * Turns the board's running totals into the lines of their store file and back. formatStats and
 * parseStats go through the fields in the same order, so a change to one needs the same change in
 * the other and in kStoreLines. readStats decides by its mode what a missing file means and hands
 * the opened reader to parseStats; saveStats and writeInitialStats both replace the whole file
 * with what formatStats returns. The counter names and speed words are fixed tables, whose order
 * must follow the numbering of counters and rows.
 */
#include "board/general_stats.h"

#include <optional>

#include "common/console.h"
#include "common/failure.h"
#include "common/text.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "fs/phase_context.h"

namespace quorvale {

const char* const kSpeedCountName = "Quorvale.Dat connection-speed count";
const char* const kHourCountName = "Quorvale.Dat logon-hour count";

// Counter n stands at names[n - 1], so 24 gives the text for total online minutes. A number
// outside 1 to 28 gets the general name instead of a read outside the table. The texts live as
// long as the program, so callers may keep the pointer.
const char* counterName(int n) {
  static const char* const names[kCounterCount] = {
      "Quorvale.Dat counter 1 (logons)",
      "Quorvale.Dat counter 2 (uploads completed)",
      "Quorvale.Dat counter 3 (downloads completed)",
      "Quorvale.Dat counter 4 (doors used)",
      "Quorvale.Dat counter 5 (bulletins read)",
      "Quorvale.Dat counter 6 (messages entered)",
      "Quorvale.Dat counter 7 (questionnaires used)",
      "Quorvale.Dat counter 8 (new users added)",
      "Quorvale.Dat counter 9 (incorrect passwords)",
      "Quorvale.Dat counter 10 (sysop chats)",
      "Quorvale.Dat counter 11 (keyboard time outs)",
      "Quorvale.Dat counter 12 (users paged)",
      "Quorvale.Dat counter 13 (drop carriers)",
      "Quorvale.Dat counter 14 (local logons)",
      "Quorvale.Dat counter 15 (edits of the user base)",
      "Quorvale.Dat counter 16 (edits of the file base)",
      "Quorvale.Dat counter 17 (edits of the message base)",
      "Quorvale.Dat counter 18 (edits of the events base)",
      "Quorvale.Dat counter 19 (viewed caller logs)",
      "Quorvale.Dat counter 20 (sorted file lists)",
      "Quorvale.Dat counter 21 (packed user bases)",
      "Quorvale.Dat counter 22 (moved files)",
      "Quorvale.Dat counter 23 (removed files)",
      "Quorvale.Dat counter 24 (total online minutes)",
      "Quorvale.Dat counter 25 (total door minutes)",
      "Quorvale.Dat counter 26 (bad uploads)",
      "Quorvale.Dat counter 27 (locked or deleted users)",
      "Quorvale.Dat counter 28 (duplicated messages)",
  };
  return n >= 1 && n <= kCounterCount ? names[n - 1] : "Quorvale.Dat counter";
}

const std::array<std::string, kSpeedRows>& speedWords() {
  static const std::array<std::string, kSpeedRows> words = {
      "300",   "1200",   "2400",   "4800",   "9600",   "12000",  "14400",  "16800",
      "19200", "38400",  "57600",  "115200", "300E",   "1200E",  "2400E",  "4800E",
      "9600E", "12000E", "14400E", "16800E", "19200E", "38400E", "57600E", "115200E"};
  return words;
}

// Dates are written as they stand; a text over its length is cut only when parseStats reads it
// back.
std::string formatStats(const GeneralStats& stats) {
  std::string out;
  auto line = [&out](const std::string& text) {
    out += text;
    out += "\r\n";
  };
  for (Count c : stats.counters) line(decimal(c));
  line(stats.firstDate);
  line(stats.lastDate);
  for (Count c : stats.speedCounts) line(decimal(c));
  for (Count c : stats.hourCounts) line(decimal(c));
  return out;
}

namespace {

// 28 + 2 + 24 + 24 = 78.
constexpr int kStoreLines = kCounterCount + 2 + kSpeedRows + kHours;

// A store that is not empty but ends before line `line` of its layout.
[[noreturn]] void failShortStore(const TextReader& reader, int line) {
  failFile(reader.name(), "line " + std::to_string(line) + ": the store ends after " +
                              std::to_string(line - 1) + " of its " + std::to_string(kStoreLines) +
                              " lines: the file is damaged");
}

}  // namespace

GeneralStats parseStats(TextReader& reader) {
  GeneralStats stats;
  if (reader.atEnd()) return stats;  // an empty store holds empty totals
  int line = 0;
  // The line is counted before it is read, so a failure names the line that was wanted. The skip
  // drops whatever follows the integer and moves to the next line; without it the first date would
  // be read from the rest of counter 28's line.
  auto number = [&reader, &line]() {
    ++line;
    std::optional<Count> value = reader.readIntegerIfAny();
    if (!value) failShortStore(reader, line);
    reader.skipLine();
    return *value;
  };
  // An empty line is a valid date, so the end of the store has to be tested before reading, not
  // judged by an empty result.
  auto text = [&reader, &line](std::size_t length) {
    ++line;
    if (reader.atEnd()) failShortStore(reader, line);
    return std::string(leading(reader.readLine(), length));
  };
  for (Count& c : stats.counters) c = number();
  stats.firstDate = text(kFirstDateLength);
  stats.lastDate = text(kLastDateLength);
  for (Count& c : stats.speedCounts) c = number();
  for (Count& c : stats.hourCounts) c = number();
  return stats;
}

void writeInitialStats(Stage& stage) {
  replaceFile(stage, hostPath(stage, kStoreFile), formatStats(GeneralStats{}));
}

GeneralStats readStats(PhaseContext& context, DataRead mode) {
  Stage& stage = context.stage;
  std::string path = hostPath(stage, kStoreFile);
  // The new file is written first and then read below like one that was already there, so
  // kOrCreate returns what the store holds and not a separate set of defaults.
  if (mode == DataRead::kOrCreate && !fileExists(stage, path)) {
    console::writeLine("Quorvale.DAT not found.   Creating new fil..", context.console);
    writeInitialStats(stage);
  }
  if (mode == DataRead::kOrFail || mode == DataRead::kOrCreate) {
    TextReader reader = TextReader::openOrFail(stage, path, path, TextSource::kOwnFile);
    return parseStats(reader);
  }
  // In the remaining modes a missing store gives zeros and nothing is written; a store that is
  // there is parsed as strictly as above.
  std::optional<TextReader> reader =
      TextReader::openIfPresent(stage, path, path, TextSource::kOwnFile);
  return reader ? parseStats(*reader) : GeneralStats{};
}

void saveStats(Stage& stage, const GeneralStats& stats) {
  replaceFile(stage, hostPath(stage, kStoreFile), formatStats(stats));
}

}  // namespace quorvale
