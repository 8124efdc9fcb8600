// The run record "Quorvale.Run": what the last complete run counted, so
// that a later run can tell the same caller log from a new one.
//
// A DOS text file in the data directory, written in the same commit as the
// data files and hidden between runs like them. Its lines, each "key=value":
// the first line names the file; "log" the analysed log as configured,
// "length" the bytes of it that were counted (up to the end of the file or
// a Ctrl-Z that ended the reading), "xxh3-128" the 128-bit XXH3 hash of
// those bytes in 32 hexadecimal digits, "date" the local time of the run
// (YYYY-MM-DD HH:MM:SS) and "switches" the run's switches and options in a
// fixed order and form ("/A /E2 --rotate"); then how far the log as the run
// left it has been handed over to the main caller log: "handed" the length
// of that prefix and "handed-xxh3-128" its hash (0 bytes after --rotate),
// and "head" whether the log's first bytes follow a counted region
// ("continued", after --rotate) or are the head of the log ("log"). A record
// of an earlier version ends after "switches": the log was handed over as
// far as it was counted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fs/content_hash.h"
#include "fs/stage.h"
#include "fs/text_reader.h"
#include "run/switches.h"

namespace quorvale {

constexpr const char* kRunRecordFile = "Quorvale.Run";

struct RunRecord {
  std::string log;  // the analysed log, as configured
  std::uint64_t length = 0;
  ContentHash hash;
  std::string date;
  std::string switches;
  std::uint64_t handed = 0;  // the log's first bytes handed over to the main caller log
  ContentHash handedHash;
  bool headContinued = false;  // the log's head follows a counted region (after --rotate)
};

// Where the counting and the hand-over of a log go on: how far it has been
// handed over (0 for a new log) and whether its head was counted before.
struct LogContinuation {
  std::uint64_t handed = 0;
  bool headContinued = false;
};

// How far the log read by `log` has been handed over, by the record: a log
// that begins with the bytes the record says were handed over is continued;
// one that does not (or no record) is new.
LogContinuation continuationOf(const TextReader& log, const std::optional<RunRecord>& record);

// The switches of a run in the record's form: the switches that were given,
// in the order /A /L /E1 ... /E5, then "--rotate" when asked for.
std::string recordedSwitches(const RunSwitches& switches, bool rotate);

// The text of the file for a record.
std::string formatRunRecord(const RunRecord& record);

// Reads "Quorvale.Run"; nothing when there is none. A file that is not of
// the record's form stops the run naming it and the line.
std::optional<RunRecord> readRunRecord(Stage& stage);

// Replaces "Quorvale.Run" by the record.
void writeRunRecord(Stage& stage, const RunRecord& record);

// True when `hostPath` is a regular file; a FIFO or a device is not opened
// in a way that waits for a writer.
bool holdsOrdinaryFile(const std::string& hostPath);

// The local time now, in the record's form.
std::string runDate();

}  // namespace quorvale
