#include "run/run_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string_view>

#include "callerlog/log_region.h"
#include "common/failure.h"
#include "common/files.h"
#include "common/paths.h"
#include "common/text_reader.h"

namespace quorvale {

namespace {

constexpr const char* kRecordTitle = "Quorvale.Run: the caller log counted by the last run";

struct SwitchName {
  bool RunSwitches::*field;
  const char* name;
};

const SwitchName kSwitchNames[] = {
    {&RunSwitches::appendData, "/A"},        {&RunSwitches::includeLocal, "/L"},
    {&RunSwitches::excludeUsers, "/E1"},     {&RunSwitches::excludeDownloads, "/E2"},
    {&RunSwitches::excludeDoors, "/E3"},     {&RunSwitches::excludeConferences, "/E4"},
    {&RunSwitches::excludeBulletins, "/E5"},
};

// The keys of the record in their order, each with where its value goes.
enum class Key { kLog, kLength, kHash, kDate, kSwitches };
const char* const kKeys[] = {"log", "length", "xxh3-128", "date", "switches"};

}  // namespace

bool holdsOrdinaryFile(const std::string& hostPath) {
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular;
}

std::string recordedSwitches(const RunSwitches& switches, bool rotate) {
  std::string text;
  for (const SwitchName& s : kSwitchNames) {
    if (!(switches.*s.field)) continue;
    if (!text.empty()) text += ' ';
    text += s.name;
  }
  if (rotate) text += text.empty() ? "--rotate" : " --rotate";
  return text;
}

std::string formatRunRecord(const RunRecord& record) {
  const std::string values[] = {record.log, std::to_string(record.length), hashText(record.hash),
                                record.date, record.switches};
  std::string text = std::string(kRecordTitle) + "\r\n";
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    text += std::string(kKeys[i]) + "=" + values[i] + "\r\n";
  }
  return text;
}

std::optional<RunRecord> readRunRecord() {
  std::string path = hostPath(kRunRecordFile);
  std::optional<TextReader> reader = TextReader::open(path, kRunRecordFile);
  if (!reader) return std::nullopt;
  auto damaged = [&](const std::string& what) {
    failFile(kRunRecordFile, "line " + std::to_string(reader->lineNumber()) + ": " + what);
  };
  if (reader->readLine() != kRecordTitle) damaged("not a run record");
  RunRecord record;
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    std::string line = reader->readLine();
    std::string key = std::string(kKeys[i]) + "=";
    if (!line.starts_with(key)) damaged("expected \"" + key + "\"");
    std::string value = line.substr(key.size());
    switch (static_cast<Key>(i)) {
      case Key::kLog:
        record.log = value;
        break;
      case Key::kLength:
        if (value.empty() || value.size() > 19 ||
            value.find_first_not_of("0123456789") != std::string::npos) {
          damaged("the length is not a number");
        }
        record.length = std::stoull(value);
        break;
      case Key::kHash:
        if (std::optional<ContentHash> hash = parseHashText(value)) {
          record.hash = *hash;
        } else {
          damaged("the hash is not 32 hexadecimal digits");
        }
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

void writeRunRecord(const RunRecord& record) {
  replaceFile(hostPath(kRunRecordFile), formatRunRecord(record));
}

std::string runDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

bool holdsCountedBytes(const std::string& hostPath, const RunRecord& record) {
  if (record.length == 0) return false;
  // A FIFO or device is not waited for: it holds no counted bytes.
  if (!holdsOrdinaryFile(hostPath)) return false;
  std::optional<TextReader> log = TextReader::open(hostPath, hostPath);
  if (!log) return false;
  // The run would count no byte more: its region ends where the record's
  // does or before (what follows waits for its call to end), or a Ctrl-Z
  // stands there.
  bool sameEnd =
      log->byteSize() >= record.length && (log->rawBytes(record.length, 1) == "\x1A" ||
                                           findLogRegion(*log, RegionStart{}).end <= record.length);
  return sameEnd && hashFilePrefix(hostPath, record.length) == record.hash;
}

}  // namespace quorvale
