/*
 * Turns a run's record into a small keyed text and back, and uses the record to decide how far a
 * caller log was already handed over. Writer and reader walk the same key table in the same order,
 * which is what keeps the two in step. The decision rests on bytes and not on the log's name: the
 * start of the log is hashed again and compared with the recorded hash. A log that does not match
 * counts as new and starts at zero.
 */
#include "run/run_record.h"

#include <algorithm>
#include <ctime>
#include <string_view>

#include "callerlog/log_region.h"
#include "common/failure.h"
#include "common/local_time.h"
#include "fs/files.h"
#include "fs/host_file.h"
#include "fs/paths.h"
#include "fs/text_reader.h"

namespace quorvale {

namespace {

constexpr const char* kRecordTitle = "Quorvale.Run: the caller log counted by the last run";

struct SwitchName {
  bool RunSwitches::*field;
  const char* name;
};

// The order here is the order in the record's text; it is separate from the order in which
// switches are matched.
const SwitchName kSwitchNames[] = {
    {&RunSwitches::appendData, "/A"},        {&RunSwitches::includeLocal, "/L"},
    {&RunSwitches::excludeUsers, "/E1"},     {&RunSwitches::excludeDownloads, "/E2"},
    {&RunSwitches::excludeDoors, "/E3"},     {&RunSwitches::excludeConferences, "/E4"},
    {&RunSwitches::excludeBulletins, "/E5"},
};

// The keys of the record in their order, each with where its value goes.
enum class Key { kLog, kLength, kHash, kDate, kSwitches, kHanded, kHandedHash, kHead };
// A key's position is also its Key value and its place in the values array of formatRunRecord, so
// the three must be reordered together.
const char* const kKeys[] = {"log",      "length", "xxh3-128",        "date",
                             "switches", "handed", "handed-xxh3-128", "head"};
// The keys a record of an earlier version has.
constexpr std::size_t kFirstKeys = 5;
// Indexed by headContinued: 0 gives "log", 1 gives "continued".
const char* const kHeads[] = {"log", "continued"};

}  // namespace

bool holdsOrdinaryFile(const std::string& hostPath) {
  return host::openForReading(hostPath).isOpen();
}

std::string recordedSwitches(const RunSwitches& switches, bool rotate) {
  std::string text;
  for (const SwitchName& s : kSwitchNames) {
    if (!(switches.*s.field)) continue;
    if (!text.empty()) text += ' ';
    text += s.name;
  }
  // The blank goes in front only when a switch came before: /A and /E2 with rotation give "/A /E2
  // --rotate", rotation alone gives "--rotate".
  if (rotate) text += text.empty() ? "--rotate" : " --rotate";
  return text;
}

std::string formatRunRecord(const RunRecord& record) {
  const std::string values[] = {record.log,
                                std::to_string(record.length),
                                hashText(record.hash),
                                record.date,
                                record.switches,
                                std::to_string(record.handed),
                                hashText(record.handedHash),
                                kHeads[record.headContinued ? 1 : 0]};
  std::string text = std::string(kRecordTitle) + "\r\n";
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    text += std::string(kKeys[i]) + "=" + values[i] + "\r\n";
  }
  return text;
}

std::optional<RunRecord> readRunRecord(Stage& stage) {
  std::string path = hostPath(stage, kRunRecordFile);
  std::optional<TextReader> reader = TextReader::open(stage, path, kRunRecordFile);
  if (!reader) return std::nullopt;
  // The code after each check relies on this call not returning, since it goes on to use the
  // value.
  auto damaged = [&](const std::string& what) {
    failFile(kRunRecordFile, "line " + std::to_string(reader->lineNumber()) + ": " + what);
  };
  if (reader->readLine() != kRecordTitle) damaged("not a run record");
  RunRecord record;
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    // The one place where a record may end early: keys 0 to 4 were read and nothing follows.
    // headContinued then keeps its default, false.
    if (i == kFirstKeys && reader->atEnd()) {
      // An earlier version's record: the log was handed over as far as counted.
      record.handed = record.length;
      record.handedHash = record.hash;
      break;
    }
    std::string line = reader->readLine();
    std::string key = std::string(kKeys[i]) + "=";
    // Keys must come in table order, so a known key in the wrong place stops the reading too.
    if (!line.starts_with(key)) damaged("expected \"" + key + "\"");
    std::string value = line.substr(key.size());
    switch (static_cast<Key>(i)) {
      case Key::kLog:
        record.log = value;
        break;
      case Key::kLength:
      case Key::kHanded:
        // 19 digits reach at most 9999999999999999999, below the 64-bit limit of
        // 18446744073709551615, so stoull cannot go out of range. The digit test also keeps out
        // signs and leading blanks, which stoull would accept.
        if (value.empty() || value.size() > 19 ||
            value.find_first_not_of("0123456789") != std::string::npos) {
          damaged("the length is not a number");
        }
        (i == static_cast<std::size_t>(Key::kLength) ? record.length : record.handed) =
            std::stoull(value);
        break;
      case Key::kHash:
      case Key::kHandedHash:
        if (std::optional<ContentHash> hash = parseHashText(value)) {
          (i == static_cast<std::size_t>(Key::kHash) ? record.hash : record.handedHash) = *hash;
        } else {
          damaged("the hash is not 32 hexadecimal digits");
        }
        break;
      case Key::kHead:
        if (value != kHeads[0] && value != kHeads[1])
          damaged("the head is not \"log\" or \"continued\"");
        record.headContinued = value == kHeads[1];
        break;
      case Key::kDate:
        record.date = value;
        break;
      case Key::kSwitches:
        record.switches = value;
        break;
    }
  }
  return record;
}

void writeRunRecord(Stage& stage, const RunRecord& record) {
  replaceFile(stage, hostPath(stage, kRunRecordFile), formatRunRecord(record));
}

std::string runDate() {
  std::time_t now = std::time(nullptr);
  std::tm local = localParts(now);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

LogContinuation continuationOf(const TextReader& log, const std::optional<RunRecord>& record) {
  if (!record) return {};
  // An empty prefix fits any log, so there is nothing to hash; only the state of the head carries
  // over.
  if (record->handed == 0) return {0, record->headContinued};
  if (log.byteSize() < record->handed) return {};
  HashStream hash;
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  // Blocks of at most 1 MiB bound the memory for a long log. With 2.5 MiB handed over, the
  // requests are for 1, 1 and 0.5 MiB; bytes past the prefix stay out of the hash, as they may
  // have been added since.
  for (std::uint64_t at = 0; at < record->handed;) {
    std::string bytes = log.rawBytes(
        at, static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, record->handed - at)));
    // An empty read would leave the position unchanged and the loop without an end.
    if (bytes.empty()) return {};
    hash.add(bytes.data(), bytes.size());
    at += bytes.size();
  }
  if (!(hash.result() == record->handedHash)) return {};
  return {record->handed, record->headContinued};
}

}  // namespace quorvale
