/*
 * Turns the general statistics into the text of the store file and back, one value per line.
 * Position alone tells the values apart, so formatStats() and parseStats() must keep the same
 * order: counters, two dates, speed counts, hour counts.
 */
#include "callerlog/general_stats.h"

#include "common/console.h"
#include "common/files.h"
#include "common/paths.h"
#include "common/text.h"

namespace quorvale {

const std::array<std::string, kSpeedRows>& speedWords() {
  // Twelve speeds, then the same twelve with an E, so the E form lies twelve places on: 9600 is at
  // 4, 9600E at 16.
  static const std::array<std::string, kSpeedRows> words = {
      "300",   "1200",   "2400",   "4800",   "9600",   "12000",  "14400",  "16800",
      "19200", "38400",  "57600",  "115200", "300E",   "1200E",  "2400E",  "4800E",
      "9600E", "12000E", "14400E", "16800E", "19200E", "38400E", "57600E", "115200E"};
  return words;
}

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

GeneralStats parseStats(TextReader& reader) {
  GeneralStats stats;
  auto number = [&reader]() {
    Count value = reader.readInteger();
    // Drops whatever follows the number, so "6 junk" reads as 6, and puts the reader on the next
    // line.
    reader.skipLine();
    return value;
  };
  for (Count& c : stats.counters) c = number();
  stats.firstDate = std::string(leading(reader.readLine(), kFirstDateLength));
  stats.lastDate = std::string(leading(reader.readLine(), kLastDateLength));
  for (Count& c : stats.speedCounts) c = number();
  for (Count& c : stats.hourCounts) c = number();
  return stats;
}

void writeInitialStats() {
  replaceFile(hostPath(kStoreFile), formatStats(GeneralStats{}));
}

GeneralStats loadStats() {
  std::string path = hostPath(kStoreFile);
  if (!fileExists(path)) {
    console::writeLine("Quorvale.DAT not found.   Creating new fil..");
    writeInitialStats();
  }
  // A store just created is read back like any other.
  TextReader reader = TextReader::openOrFail(path, path);
  return parseStats(reader);
}

void saveStats(const GeneralStats& stats) {
  replaceFile(hostPath(kStoreFile), formatStats(stats));
}

// Unlike loadStats(), this creates nothing when the store is missing.
GeneralStats readSavedStats() {
  std::string path = hostPath(kStoreFile);
  TextReader reader = TextReader::openOrFail(path, path);
  return parseStats(reader);
}

}  // namespace quorvale
