// The operator's five exclusion lists "Quorvale.D1" to "Quorvale.D5": the
// users hidden from every ranking, and the downloads, doors, conferences
// and bulletins the analysis does not count. Each is a text file of one
// entry a line, kept by the sysop and created empty when missing.
//
// The lists are read once when the analysis starts and held in memory for
// the run; each membership test gives the answer that reading the list
// file line by line would give. The board check looks at the same files.
#pragma once

#include <bitset>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "common/count.h"
#include "fs/text_reader.h"

namespace quorvale {

// The lists, in the order of ExclusionLists.
inline constexpr std::size_t kExclusionListCount = 5;
inline constexpr const char* kExclusionListFiles[kExclusionListCount] = {
    "Quorvale.D1", "Quorvale.D2", "Quorvale.D3", "Quorvale.D4", "Quorvale.D5"};

// How the lines of an exclusion list are compared with an item.
enum class ListMatch {
  kWholeLine,       // the line equals the item exactly
  kUpperCasedLine,  // the line, upper-cased (a to z only), equals the item exactly
  kNumber,          // the line's first word, read as an integer, equals the item
};

struct ExclusionList {
  std::set<std::string, std::less<>> lines;  // kWholeLine and kUpperCasedLine
  std::set<Count> numbers;                   // kNumber
  // lengths[n]: some line is n characters long (the last slot stands for
  // every length from 255 on), so most items are settled without a look
  // at the lines.
  std::bitset<256> lengths;
};

// Reads a list by its matching rule. Lines are taken whole (spaces at either
// end included, at most 255 characters). For kNumber, blank lines are passed
// over and a line whose first word is not an integer is skipped.
ExclusionList readExclusionList(TextReader& reader, ListMatch match);

struct ExclusionLists {
  ExclusionList hiddenUsers;  // "Quorvale.D1", whole lines
  ExclusionList downloads;    // "Quorvale.D2", upper-cased lines
  ExclusionList doors;        // "Quorvale.D3", whole lines
  ExclusionList conferences;  // "Quorvale.D4", whole lines
  ExclusionList bulletins;    // "Quorvale.D5", numbers
};

// Creates each missing list as an empty file, then reads all five.
ExclusionLists loadExclusionLists(Stage& stage);

bool isHiddenUser(const ExclusionLists& lists, std::string_view name);
bool isExcludedDownload(const ExclusionLists& lists, std::string_view fileName);
bool isExcludedDoor(const ExclusionLists& lists, std::string_view doorName);
bool isExcludedConference(const ExclusionLists& lists, std::string_view conferenceName);
bool isExcludedBulletin(const ExclusionLists& lists, Count number);

}  // namespace quorvale
