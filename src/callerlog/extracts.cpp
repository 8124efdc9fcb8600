#include "callerlog/extracts.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "board/run_files.h"
#include "board/user_line.h"
#include "common/paths.h"
#include "common/text.h"

namespace quorvale {

namespace {

static_assert(kTallyFields == kUserLineCounts, "the user line holds every count of a call");

struct ListFile {
  const char* name;
  ListMatch match;
  ExclusionList ExclusionLists::*list;
};

const ListFile kListFiles[] = {
    {"Quorvale.D1", ListMatch::kWholeLine, &ExclusionLists::hiddenUsers},
    {"Quorvale.D2", ListMatch::kUpperCasedLine, &ExclusionLists::downloads},
    {"Quorvale.D3", ListMatch::kWholeLine, &ExclusionLists::doors},
    {"Quorvale.D4", ListMatch::kWholeLine, &ExclusionLists::conferences},
    {"Quorvale.D5", ListMatch::kNumber, &ExclusionLists::bulletins},
};

constexpr std::size_t kFileNameColumns = 12;
constexpr std::size_t kItemNameColumns = 41;
constexpr std::size_t kDoorMinuteColumns = 9;

// The first blank-separated token of a line, or an empty view for a blank line.
std::string_view firstToken(std::string_view line) {
  std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  std::size_t stop = line.find_first_of(" \t", start);
  return line.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start);
}

std::size_t lengthSlot(std::size_t length) {
  return length < 255 ? length : 255;
}

bool onList(const ExclusionList& list, std::string_view item) {
  if (!list.lengths.test(lengthSlot(item.size()))) return false;
  return list.lines.find(item) != list.lines.end();
}

// The most a number takes: a sign and ten digits.
constexpr std::size_t kMaxNumberLength = 11;

// Writes `text` right-aligned in `width` columns at p; returns the end.
char* putRightAligned(char* p, std::string_view text, std::size_t width) {
  if (text.size() < width) {
    std::memset(p, ' ', width - text.size());
    p += width - text.size();
  }
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

char* putNumber(char* p, Count value, std::size_t width) {
  if (value >= 0 && value < 10 && width >= 1) {
    // One digit, as most counts of a call are.
    std::memset(p, ' ', width - 1);
    p[width - 1] = static_cast<char>('0' + value);
    return p + width;
  }
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return putRightAligned(p, std::string_view(digits, static_cast<std::size_t>(end - digits)),
                         width);
}

// The line being formatted, with room for `most` characters; finish() cuts
// it to what was written.
char* startLine(Extracts& out, std::size_t most) {
  if (out.line.size() < most) out.line.resize(most);
  return out.line.data();
}

std::string_view finishedLine(const Extracts& out, const char* end) {
  return std::string_view(out.line.data(), static_cast<std::size_t>(end - out.line.data()));
}

// Where the held lines of one extract go.
struct HeldLines {
  std::string Extracts::*lines;
  OutputFile ExtractFiles::*file;
};

const HeldLines kHeldLines[] = {
    {&Extracts::users, &ExtractFiles::users},
    {&Extracts::downloads, &ExtractFiles::downloads},
    {&Extracts::doors, &ExtractFiles::doors},
    {&Extracts::conferences, &ExtractFiles::conferences},
    {&Extracts::newUsers, &ExtractFiles::newUsers},
};

void putLine(Extracts& out, const HeldLines& held, std::string_view text) {
  std::string& lines = out.*held.lines;
  lines.append(text);
  lines.append("\r\n");
}

}  // namespace

ExclusionList readExclusionList(TextReader& reader, ListMatch match) {
  ExclusionList list;
  std::string line;
  while (!reader.atEnd()) {
    reader.readLine(line);
    switch (match) {
      case ListMatch::kWholeLine:
        list.lines.insert(line);
        list.lengths.set(lengthSlot(line.size()));
        break;
      case ListMatch::kUpperCasedLine:
        list.lines.insert(upperCase(line));
        list.lengths.set(lengthSlot(line.size()));
        break;
      case ListMatch::kNumber:
        if (std::optional<Count> number = parseCount(firstToken(line)))
          list.numbers.insert(*number);
        break;
    }
  }
  return list;
}

ExclusionLists loadExclusionLists() {
  ExclusionLists lists;
  for (const ListFile& file : kListFiles) {
    std::string path = hostPath(file.name);
    if (!fileExists(path)) replaceFile(path, "");
    TextReader reader = TextReader::openOrFail(path, path);
    lists.*file.list = readExclusionList(reader, file.match);
  }
  return lists;
}

bool isHiddenUser(const ExclusionLists& lists, std::string_view name) {
  return onList(lists.hiddenUsers, name);
}

bool isExcludedDownload(const ExclusionLists& lists, std::string_view fileName) {
  return onList(lists.downloads, fileName);
}

bool isExcludedDoor(const ExclusionLists& lists, std::string_view doorName) {
  return onList(lists.doors, doorName);
}

bool isExcludedConference(const ExclusionLists& lists, std::string_view conferenceName) {
  return onList(lists.conferences, conferenceName);
}

bool isExcludedBulletin(const ExclusionLists& lists, Count number) {
  return lists.bulletins.numbers.count(number) != 0;
}

Extracts openExtracts() {
  Extracts out;
  out.files.reset(new ExtractFiles{
      OutputFile::replace(hostPath(extractFileName(DataSet::kUsers)), FileKind::kWork),
      OutputFile::replace(hostPath(extractFileName(DataSet::kDownloads)), FileKind::kWork),
      OutputFile::replace(hostPath(extractFileName(DataSet::kDoors)), FileKind::kWork),
      OutputFile::replace(hostPath(extractFileName(DataSet::kConferences)), FileKind::kWork),
      OutputFile::replace(hostPath(extractFileName(DataSet::kBulletinsRead)), FileKind::kWork),
      OutputFile::extend(hostPath("NewUsers.dat")),
  });
  return out;
}

Extracts heldExtracts() {
  return Extracts{};
}

void handOnExtracts(Extracts& piece, Extracts& to) {
  for (const HeldLines& held : kHeldLines) {
    std::string& lines = piece.*held.lines;
    (to.*held.lines).append(lines);
    std::string().swap(lines);
  }
}

void writeExtracts(Extracts& out, std::size_t least) {
  for (const HeldLines& held : kHeldLines) {
    std::string& lines = out.*held.lines;
    if (lines.empty() || lines.size() < least) continue;
    (out.files.get()->*held.file).write(lines);
    lines.clear();
  }
}

void writeUserLine(Extracts& out, std::string_view name, const CallTally& tally) {
  char* p = startLine(out, std::max(name.size(), kNameFieldWidth) + kTallyFields * kUserCountMost);
  char* end = putUserName(p, name);
  for (const TallyField& field : kTallyOrder) end = putUserCount(end, tally.*field.field);
  putLine(out, kHeldLines[0], finishedLine(out, end));
}

void writeDownloadLine(Extracts& out, std::string_view fileName) {
  char* p = startLine(out, std::max(fileName.size(), kFileNameColumns));
  putLine(out, kHeldLines[1], finishedLine(out, putRightAligned(p, fileName, kFileNameColumns)));
}

void writeDoorLine(Extracts& out, std::string_view doorName, Count minutes) {
  char* p = startLine(out, std::max(doorName.size(), kItemNameColumns) +
                               std::max(kMaxNumberLength, kDoorMinuteColumns));
  char* end = putRightAligned(p, doorName, kItemNameColumns);
  putLine(out, kHeldLines[2], finishedLine(out, putNumber(end, minutes, kDoorMinuteColumns)));
}

void writeConferenceLine(Extracts& out, std::string_view conferenceName) {
  char* p = startLine(out, std::max(conferenceName.size(), kItemNameColumns));
  putLine(out, kHeldLines[3],
          finishedLine(out, putRightAligned(p, conferenceName, kItemNameColumns)));
}

void writeNewUser(Extracts& out, std::string_view name) {
  char* p = startLine(out, std::max(name.size(), kNameFieldWidth));
  putLine(out, kHeldLines[4], finishedLine(out, putUserName(p, name)));
}

void writeBulletinCounts(Extracts& out, const BulletinReads& reads) {
  for (Count count : reads) {
    char* p = startLine(out, kMaxNumberLength);
    out.files->bulletins.writeLine(finishedLine(out, putNumber(p, count, 0)));
  }
}

void closeExtracts(Extracts& out) {
  writeExtracts(out);
  ExtractFiles& files = *out.files;
  files.users.commit();
  files.downloads.commit();
  files.doors.commit();
  files.conferences.commit();
  files.bulletins.commit();
  files.newUsers.commit();
}

}  // namespace quorvale
