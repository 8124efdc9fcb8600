#include "callerlog/extracts.h"

#include <charconv>

#include "common/paths.h"
#include "common/text.h"

namespace quorvale {

namespace {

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

constexpr std::size_t kUserNameColumns = 31;
constexpr std::size_t kTallyColumns = 7;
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

bool onList(const ExclusionList& list, std::string_view item) {
  return list.lines.find(item) != list.lines.end();
}

void writeNumber(Extracts& out, Count value, std::size_t width) {
  char digits[16];
  std::size_t length =
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  if (length < width) out.line.append(width - length, ' ');
  out.line.append(digits, length);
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
        break;
      case ListMatch::kUpperCasedLine:
        list.lines.insert(upperCase(line));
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
  return Extracts{
      OutputFile::replace(hostPath("Tem1.pas"), FileKind::kWork),
      OutputFile::replace(hostPath("Tem2.pas"), FileKind::kWork),
      OutputFile::replace(hostPath("Tem3.pas"), FileKind::kWork),
      OutputFile::replace(hostPath("Tem4.pas"), FileKind::kWork),
      OutputFile::replace(hostPath("Tem5.pas"), FileKind::kWork),
      OutputFile::append(hostPath("NewUsers.dat"), true),
      std::string(),
  };
}

void writeUserLine(Extracts& out, std::string_view name, const CallTally& tally) {
  out.line.clear();
  appendRightAligned(out.line, name, kUserNameColumns);
  for (const TallyField& field : kTallyOrder) writeNumber(out, tally.*field.field, kTallyColumns);
  out.users.writeLine(out.line);
}

void writeDownloadLine(Extracts& out, std::string_view fileName) {
  out.line.clear();
  appendRightAligned(out.line, fileName, kFileNameColumns);
  out.downloads.writeLine(out.line);
}

void writeDoorLine(Extracts& out, std::string_view doorName, Count minutes) {
  out.line.clear();
  appendRightAligned(out.line, doorName, kItemNameColumns);
  writeNumber(out, minutes, kDoorMinuteColumns);
  out.doors.writeLine(out.line);
}

void writeConferenceLine(Extracts& out, std::string_view conferenceName) {
  out.line.clear();
  appendRightAligned(out.line, conferenceName, kItemNameColumns);
  out.conferences.writeLine(out.line);
}

void writeNewUser(Extracts& out, std::string_view name) {
  out.line.clear();
  appendRightAligned(out.line, name, kUserNameColumns);
  out.newUsers.writeLine(out.line);
}

void writeBulletinCounts(Extracts& out, const BulletinReads& reads) {
  for (Count count : reads) {
    out.line.clear();
    writeNumber(out, count, 0);
    out.bulletins.writeLine(out.line);
  }
}

void closeExtracts(Extracts& out) {
  out.users.commit();
  out.downloads.commit();
  out.doors.commit();
  out.conferences.commit();
  out.bulletins.commit();
  out.newUsers.commit();
}

}  // namespace quorvale
