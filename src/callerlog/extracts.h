// The extract files that hand the analysis's findings to the later phases,
// and the new-users file, as the analysis writes them: the lines of each
// are those of its module in board/ (user_line.h, item_lines.h,
// new_users.h); the operator's exclusion lists the analysis reads are in
// board/exclusion_lists.h.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "board/exclusion_lists.h"
#include "callerlog/event_state.h"
#include "common/count.h"
#include "fs/block_stream.h"
#include "fs/files.h"
#include "fs/text_reader.h"

namespace quorvale {

// The extract files of one analysis, open.
struct ExtractFiles {
  OutputFile users;        // "Tem1.pas"
  OutputFile downloads;    // "Tem2.pas"
  OutputFile doors;        // "Tem3.pas"
  OutputFile conferences;  // "Tem4.pas"
  OutputFile bulletins;    // "Tem5.pas"
  OutputFile newUsers;     // "NewUsers.dat", extended: in place only when closed
};

// Where the lines of an extract go besides its file, as they are written:
// the merges that run beside the analysis read them there. nullptr: nowhere.
struct ExtractTaps {
  BlockStream* users = nullptr;
  BlockStream* downloads = nullptr;
  BlockStream* doors = nullptr;
  BlockStream* conferences = nullptr;
};

// The lines of the extracts as an analysis makes them. They are held here
// and go to the open files after each piece of the log; an analysis of a
// piece on its own has no files, and its lines are held until they are
// handed on to the analysis of the whole log in the order of the pieces.
struct Extracts {
  std::unique_ptr<ExtractFiles> files;  // nullptr: the lines are held
  ExtractTaps taps;                     // of open files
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
// during the analysis leaves it as it was). Each block of lines written to
// an extract file is also put in its tap, which closeExtracts() closes.
Extracts openExtracts(Stage& stage, const ExtractTaps& taps = {});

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
