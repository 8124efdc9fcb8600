// The extract files that hand the analysis's findings to the later phases,
// the new-users file, and the operator's five exclusion lists.
//
// The exclusion lists are read once when the analysis starts and held in
// memory for the run; each membership test gives the answer that reading
// the list file line by line would give.
#pragma once

#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "callerlog/event_state.h"
#include "common/count.h"
#include "common/files.h"
#include "common/text_reader.h"

namespace quorvale {

// How the lines of an exclusion list are compared with an item.
enum class ListMatch {
  kWholeLine,       // the line equals the item exactly
  kUpperCasedLine,  // the line, upper-cased (a to z only), equals the item exactly
  kNumber,          // the line's first token, read as an integer, equals the item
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
// over and a line whose first token is not an integer is skipped.
ExclusionList readExclusionList(TextReader& reader, ListMatch match);

struct ExclusionLists {
  ExclusionList hiddenUsers;  // "Quorvale.D1"
  ExclusionList downloads;    // "Quorvale.D2"
  ExclusionList doors;        // "Quorvale.D3"
  ExclusionList conferences;  // "Quorvale.D4"
  ExclusionList bulletins;    // "Quorvale.D5"
};

// Creates each missing list as an empty file, then reads all five.
ExclusionLists loadExclusionLists();

bool isHiddenUser(const ExclusionLists& lists, std::string_view name);
bool isExcludedDownload(const ExclusionLists& lists, std::string_view fileName);
bool isExcludedDoor(const ExclusionLists& lists, std::string_view doorName);
bool isExcludedConference(const ExclusionLists& lists, std::string_view conferenceName);
bool isExcludedBulletin(const ExclusionLists& lists, Count number);

// The extract files of one analysis, open.
struct ExtractFiles {
  OutputFile users;        // "Tem1.pas"
  OutputFile downloads;    // "Tem2.pas"
  OutputFile doors;        // "Tem3.pas"
  OutputFile conferences;  // "Tem4.pas"
  OutputFile bulletins;    // "Tem5.pas"
  OutputFile newUsers;     // "NewUsers.dat", extended: in place only when closed
};

// The lines of the extracts as an analysis makes them. They are held here
// and go to the open files after each piece of the log; an analysis of a
// piece on its own has no files, and its lines are held until they are
// handed on to the analysis of the whole log in the order of the pieces.
struct Extracts {
  std::unique_ptr<ExtractFiles> files;  // nullptr: the lines are held
  std::string users;                    // lines not yet written, CR LF after each
  std::string downloads;
  std::string doors;
  std::string conferences;
  std::string newUsers;
  std::string line;  // the line being formatted
};

// Starts "Tem1.pas" to "Tem5.pas" afresh (they replace any earlier files when
// closed) and opens "NewUsers.dat" to be extended (its earlier lines, then
// this run's, put in place together when closed, so that a run that stops
// during the analysis leaves it as it was).
Extracts openExtracts();

// Extracts that hold their lines (for a piece of the log).
Extracts heldExtracts();

// Adds the held lines of `piece` after those of `to`, in the same files.
void handOnExtracts(Extracts& piece, Extracts& to);

// Writes the held lines of each file of which at least `least` bytes are
// held (0: all) to the open files.
void writeExtracts(Extracts& out, std::size_t least = 0);

void writeUserLine(Extracts& out, std::string_view name, const CallTally& tally);
void writeDownloadLine(Extracts& out, std::string_view fileName);
void writeDoorLine(Extracts& out, std::string_view doorName, Count minutes);
void writeConferenceLine(Extracts& out, std::string_view conferenceName);
void writeNewUser(Extracts& out, std::string_view name);
// Writes the 99 counts to "Tem5.pas" (open extracts only).
void writeBulletinCounts(Extracts& out, const BulletinReads& reads);

// Writes what is held and closes the five extract files and the new-users
// file (open extracts only).
void closeExtracts(Extracts& out);

}  // namespace quorvale
