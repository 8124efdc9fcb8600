/*
 * Loads the operator's five exclusion lists and answers whether a user, download, door, conference
 * or bulletin is on one. loadExclusionLists() pairs each file with a match rule and a member of
 * ExclusionLists, and readExclusionList() stores the lines as that rule asks. Text lookups go
 * through onList(), while bulletins are looked up by number.
 */
#include "board/exclusion_lists.h"

#include "common/text.h"
#include "common/text_fields.h"
#include "fs/files.h"
#include "fs/paths.h"

namespace quorvale {

namespace {

struct ListFile {
  ListMatch match;
  ExclusionList ExclusionLists::*list;
};

// In the order of kExclusionListFiles.
const ListFile kListFiles[kExclusionListCount] = {
    {ListMatch::kWholeLine, &ExclusionLists::hiddenUsers},
    {ListMatch::kUpperCasedLine, &ExclusionLists::downloads},
    {ListMatch::kWholeLine, &ExclusionLists::doors},
    {ListMatch::kWholeLine, &ExclusionLists::conferences},
    {ListMatch::kNumber, &ExclusionLists::bulletins},
};

// Lengths of 255 and more share the last slot, so 300 maps to 255.
std::size_t lengthSlot(std::size_t length) {
  return length < 255 ? length : 255;
}

bool onList(const ExclusionList& list, std::string_view item) {
  // Most misses can end here without a search of the lines. This holds only while each inserted
  // line also sets its length slot.
  if (!list.lengths.test(lengthSlot(item.size()))) return false;
  return list.lines.find(item) != list.lines.end();
}

}  // namespace

ExclusionList readExclusionList(TextReader& reader, ListMatch match) {
  ExclusionList list;
  std::string line;
  while (!reader.atEnd()) {
    reader.readLine(line);
    switch (match) {
      case ListMatch::kWholeLine:
        // An empty line is stored too, and then an empty item counts as listed.
        list.lines.insert(line);
        list.lengths.set(lengthSlot(line.size()));
        break;
      case ListMatch::kUpperCasedLine:
        list.lines.insert(upperCase(line));
        list.lengths.set(lengthSlot(line.size()));
        break;
      case ListMatch::kNumber: {
        std::size_t pos = 0;
        // A line without a leading number is skipped: " 7" adds 7, "seven" adds nothing.
        if (std::optional<Count> number = integerAfterBlanks(line, pos).value)
          list.numbers.insert(*number);
        break;
      }
    }
  }
  return list;
}

ExclusionLists loadExclusionLists(Stage& stage) {
  ExclusionLists lists;
  for (std::size_t i = 0; i < kExclusionListCount; ++i) {
    std::string path = hostPath(stage, kExclusionListFiles[i]);
    // A missing list is created empty, so the open below finds a file and the list excludes
    // nothing.
    if (!fileExists(stage, path)) replaceFile(stage, path, "");
    TextReader reader = TextReader::openOrFail(stage, path, path);
    lists.*kListFiles[i].list = readExclusionList(reader, kListFiles[i].match);
  }
  return lists;
}

bool isHiddenUser(const ExclusionLists& lists, std::string_view name) {
  return onList(lists.hiddenUsers, name);
}

bool isExcludedDownload(const ExclusionLists& lists, std::string_view fileName) {
  // The entries were upper-cased on loading but fileName is compared as given, so callers must
  // pass it in upper case.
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

}  // namespace quorvale
