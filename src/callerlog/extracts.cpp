/*
 * Formats the extract lines of the caller log, gathers them in memory by stream and passes them on
 * in blocks to the work files and to the taps that follow some of them. The write functions only
 * gather, except that bulletin counts go straight to their file; writeExtracts() moves the
 * gathered lines out, and closeExtracts() writes the rest and commits. Extracts from
 * heldExtracts() open no files: their lines leave through handOnExtracts().
 */
#include "callerlog/extracts.h"

#include <algorithm>

#include "board/item_lines.h"
#include "board/new_users.h"
#include "board/run_files.h"
#include "board/user_line.h"
#include "common/text_fields.h"
#include "fs/paths.h"

namespace quorvale {

namespace {

static_assert(kTallyFields == kUserLineCounts, "the user line holds every count of a call");

// The line being formatted, with room for `most` characters; finish() cuts
// it to what was written.
char* startLine(Extracts& out, std::size_t most) {
  // The buffer only grows and is shared by all lines, so a pointer or view into it holds only
  // until the next call.
  if (out.line.size() < most) out.line.resize(most);
  return out.line.data();
}

// The buffer may be longer than the line and hold remains of earlier ones, so the length comes
// from `end`, not from its size.
std::string_view finishedLine(const Extracts& out, const char* end) {
  return std::string_view(out.line.data(), static_cast<std::size_t>(end - out.line.data()));
}

// Where the lines of one extract, gathered in memory, go.
struct ExtractStream {
  std::string Extracts::*lines;
  OutputFile ExtractFiles::*file;
  BlockStream* ExtractTaps::*tap;  // nullptr: the file has none
};

// The write functions pick their row by its number, 0 for users to 4 for new users, so the order
// of the rows must not change alone.
const ExtractStream kExtractStreams[] = {
    {&Extracts::users, &ExtractFiles::users, &ExtractTaps::users},
    {&Extracts::downloads, &ExtractFiles::downloads, &ExtractTaps::downloads},
    {&Extracts::doors, &ExtractFiles::doors, &ExtractTaps::doors},
    {&Extracts::conferences, &ExtractFiles::conferences, &ExtractTaps::conferences},
    {&Extracts::newUsers, &ExtractFiles::newUsers, nullptr},
};

// There is no tap either when the row names none or when the caller gave none; the row is checked
// first because a null member pointer must not be followed.
BlockStream* tapOf(const Extracts& out, const ExtractStream& held) {
  return held.tap == nullptr ? nullptr : out.taps.*held.tap;
}

void putLine(Extracts& out, const ExtractStream& held, std::string_view text) {
  std::string& lines = out.*held.lines;
  lines.append(text);
  lines.append("\r\n");
}

// The room is measured with the same layout and name that are then written, so the line fits the
// buffer.
void putItemUse(Extracts& out, const ExtractStream& held, const ItemLines& layout,
                std::string_view name, Count minutes) {
  char* p = startLine(out, itemUseLineMost(layout, name));
  putLine(out, held, finishedLine(out, putItemUseLine(p, layout, name, minutes)));
}

}  // namespace

Extracts openExtracts(Stage& stage, const ExtractTaps& taps) {
  Extracts out;
  out.taps = taps;
  // The files are matched to the members by position. New users extend their file, whereas the
  // others replace theirs.
  out.files.reset(new ExtractFiles{
      OutputFile::replace(stage, hostPath(stage, extractFileName(DataSet::kUsers)),
                          FileKind::kWork),
      OutputFile::replace(stage, hostPath(stage, extractFileName(DataSet::kDownloads)),
                          FileKind::kWork),
      OutputFile::replace(stage, hostPath(stage, extractFileName(DataSet::kDoors)),
                          FileKind::kWork),
      OutputFile::replace(stage, hostPath(stage, extractFileName(DataSet::kConferences)),
                          FileKind::kWork),
      OutputFile::replace(stage, hostPath(stage, extractFileName(DataSet::kBulletinsRead)),
                          FileKind::kWork),
      OutputFile::extend(stage, hostPath(stage, kNewUsersFile)),
  });
  return out;
}

Extracts heldExtracts() {
  return Extracts{};
}

// Lines are appended, so pieces must be handed on in log order.
void handOnExtracts(Extracts& piece, Extracts& to) {
  for (const ExtractStream& held : kExtractStreams) {
    std::string& lines = piece.*held.lines;
    (to.*held.lines).append(lines);
    // Swapping with an empty string gives the memory back, which clear() need not do.
    std::string().swap(lines);
  }
}

void writeExtracts(Extracts& out, std::size_t least) {
  for (const ExtractStream& held : kExtractStreams) {
    std::string& lines = out.*held.lines;
    // Each stream is judged by itself: with `least` at 100, one of 99 bytes waits and one of 100
    // is written.
    if (lines.empty() || lines.size() < least) continue;
    (out.files.get()->*held.file).write(lines);
    if (BlockStream* tap = tapOf(out, held)) {
      // The tap takes over the string, so the file has to be written before this.
      putBlock(*tap, std::move(lines));
      // A moved-from string has no defined content; a new one makes the stream empty again.
      lines = std::string();
    } else {
      lines.clear();
    }
  }
}

void writeUserLine(Extracts& out, std::string_view name, const CallTally& tally) {
  // A name longer than its field is allowed for by taking the larger width.
  char* p = startLine(out, std::max(name.size(), kNameFieldWidth) + kTallyFields * kUserCountMost);
  char* end = putUserName(p, name);
  for (const TallyField& field : kTallyOrder) end = putUserCount(end, tally.*field.field);
  putLine(out, kExtractStreams[0], finishedLine(out, end));
}

void writeDownloadLine(Extracts& out, std::string_view fileName) {
  putItemUse(out, kExtractStreams[1], kDownloadLines, fileName, 0);
}

void writeDoorLine(Extracts& out, std::string_view doorName, Count minutes) {
  putItemUse(out, kExtractStreams[2], kDoorLines, doorName, minutes);
}

void writeConferenceLine(Extracts& out, std::string_view conferenceName) {
  putItemUse(out, kExtractStreams[3], kConferenceLines, conferenceName, 0);
}

void writeNewUser(Extracts& out, std::string_view name) {
  char* p = startLine(out, newUserLineMost(name));
  putLine(out, kExtractStreams[4], finishedLine(out, putNewUserLine(p, name)));
}

void writeBulletinCounts(Extracts& out, const BulletinReads& reads) {
  // Every slot gives a line, even at 0, so line k belongs to bulletin k.
  for (Count count : reads) {
    char* p = startLine(out, kMostCountCharacters);
    out.files->bulletins.writeLine(finishedLine(out, putBulletinReadsLine(p, count)));
  }
}

void closeExtracts(Extracts& out) {
  // What is still gathered must reach the files before they are committed.
  writeExtracts(out);
  ExtractFiles& files = *out.files;
  files.users.commit();
  files.downloads.commit();
  files.doors.commit();
  files.conferences.commit();
  files.bulletins.commit();
  files.newUsers.commit();
  // The taps are closed last, after every commit has returned.
  for (const ExtractStream& held : kExtractStreams) {
    if (BlockStream* tap = tapOf(out, held)) closeBlocks(*tap);
  }
}

}  // namespace quorvale
