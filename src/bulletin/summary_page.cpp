/*
 * Turns the stored counters into a framed, two-column page of text. The few derived figures are
 * worked out first, then a fixed table drives the body: each row names two cells, and each cell
 * says which counter or figure supplies its value. Output is appended to one buffer strictly from
 * top to bottom, so the order of the calls is the layout. Nothing is kept between calls, and the
 * statistics are only read.
 */
#include "bulletin/summary_page.h"

#include <string>

#include "bulletin/page_layout.h"
#include "common/failure.h"
#include "common/text.h"

namespace quorvale {

namespace {

// Where the value of a summary cell comes from.
enum class Shown { Counter, RemoteCalls, AverageOnline, AverageDoor };

// The kind in `shown` decides where the value is taken from. The 0 stored as `counter` in the
// remote-call and average cells is a filler that is not looked up.
struct SummaryCell {
  const char* label;  // with its dots, colon and blank
  Shown shown;
  int counter;  // for Shown::Counter
};

struct SummaryRow {
  SummaryCell left;
  SummaryCell right;
  // Chosen together with the label length so that both columns line up: 3 blanks, a 24-character
  // label and 7 digits make 34 columns, and so do 3 blanks, a 22-character label and 9 digits.
  // Changing one without the other shifts the right cell.
  std::size_t width;  // of both values
  bool ruleAfter;     // a rule separates this row from the next group
};

constexpr Shown kCount = Shown::Counter;

// The counter rows in page order. Counter 1 appears only through the
// remote calls.
const SummaryRow kSummaryRows[] = {
    {{"Remote Calls..........: ", Shown::RemoteCalls, 0},
     {"New Users Added.......: ", kCount, kNewUsersAdded},
     7,
     false},
    {{"Uploads Completed.....: ", kCount, kUploadsCompleted},
     {"Downloads Completed...: ", kCount, kDownloadsCompleted},
     7,
     false},
    {{"Doors Used............: ", kCount, kDoorsUsed},
     {"Questionnaires Used...: ", kCount, kQuestionnairesUsed},
     7,
     false},
    {{"Bulletins Read........: ", kCount, kBulletinsRead},
     {"Messages Entered......: ", kCount, kMessagesEntered},
     7,
     false},
    {{"Users Paged...........: ", kCount, kUsersPaged},
     {"SysOp Entered CHATs...: ", kCount, kSysopChats},
     7,
     true},
    {{"Total User Online(m): ", kCount, kOnlineMinutesTotal},
     {"Aver. User Online(m): ", Shown::AverageOnline, 0},
     9,
     false},
    {{"Total Door Usage(m).: ", kCount, kDoorMinutesTotal},
     {"Aver. Door Usage(m).: ", Shown::AverageDoor, 0},
     9,
     true},
    {{"Locked or Deleted User: ", kCount, kLockedOrDeletedUsers},
     {"Incorrect Passwords...: ", kCount, kIncorrectPasswords},
     7,
     false},
    {{"Bad Uploads...........: ", kCount, kBadUploads},
     {"Keyboard Time Outs....: ", kCount, kKeyboardTimeOuts},
     7,
     false},
    {{"Drop Carriers.........: ", kCount, kDropCarriers},
     {"Duplicated Messages...: ", kCount, kDuplicatedMessages},
     7,
     true},
    {{"Sysop Sessions........: ", kCount, kLocalLogons},
     {"Edits User Base.......: ", kCount, kEditsUserBase},
     7,
     false},
    {{"Edits File Base.......: ", kCount, kEditsFileBase},
     {"Edits Message Base....: ", kCount, kEditsMessageBase},
     7,
     false},
    {{"Edits Events Base.....: ", kCount, kEditsEventsBase},
     {"Viewed Caller Logs....: ", kCount, kViewedCallerLogs},
     7,
     false},
    {{"Sorted File Lists.....: ", kCount, kSortedFileLists},
     {"Packed Users Base.....: ", kCount, kPackedUsersBase},
     7,
     false},
    {{"Moved Files...........: ", kCount, kMovedFiles},
     {"Removed Files.........: ", kCount, kRemovedFiles},
     7,
     false},
};

// Dividing as doubles keeps the fraction: 1 minute over 8 calls gives 0.125, where whole numbers
// would give 0. The last test also turns a negative zero, such as 0 over -3, into plain 0.
double average(Count total, Count divisor) {
  if (divisor == 0) return 0.0;
  double value = static_cast<double>(total) / static_cast<double>(divisor);
  return value > 0.0 ? value : 0.0;
}

// The width applies to whichever kind of value is put, so counts and two-decimal averages end in
// the same column of a row.
void putValue(BulletinText& out, const SummaryCell& cell, std::size_t width,
              const GeneralStats& stats, const UsageFigures& figures) {
  switch (cell.shown) {
    case Shown::Counter:
      putNumber(out, counter(stats, cell.counter), width);
      break;
    case Shown::RemoteCalls:
      putNumber(out, figures.remoteCalls, width);
      break;
    case Shown::AverageOnline:
      putFixed(out, figures.averageOnlineMinutes, 2, width);
      break;
    case Shown::AverageDoor:
      putFixed(out, figures.averageDoorMinutes, 2, width);
      break;
  }
}

// Label and value have separate colours, and the value's colour stays in force after the cell; the
// blanks between two cells are therefore written under it.
void putCell(BulletinText& out, const SummaryCell& cell, std::size_t width,
             const GeneralStats& stats, const UsageFigures& figures) {
  putColour(out, Colour::Cyan);
  putBlanks(out, 3);
  put(out, cell.label);
  putColour(out, Colour::Red);
  putValue(out, cell, width, stats, figures);
}

// A box edge: the corners with 76 rules between them.
void putBoxEdge(BulletinText& out, char leftCorner, char rightCorner) {
  putColour(out, Colour::White);
  put(out, std::string(1, leftCorner));
  put(out, repeated(kRule, 76));
  put(out, std::string(1, rightCorner));
  endLine(out);
}

// Indented by 3 and 72 long, it ends at column 75, exactly where a row of two 34-column cells with
// a gap of 7 ends.
void putGroupRule(BulletinText& out) {
  putColour(out, Colour::White);
  putBlanks(out, 3);
  put(out, repeated(kRule, 72));
  endLine(out);
}

}  // namespace

UsageFigures usageFigures(const GeneralStats& stats) {
  UsageFigures figures;
  Count logons = counter(stats, kLogons);
  Count local = counter(stats, kLocalLogons);
  // The builtin stores the difference and reports whether it overflowed, so the range check and
  // the assignment are one step. A negative result that fits is kept: 0 logons less 3 sessions
  // gives -3.
  if (__builtin_sub_overflow(logons, local, &figures.remoteCalls)) {
    fail("remote calls: count out of range (" + std::to_string(logons) + " logons less " +
         std::to_string(local) + " sysop sessions does not fit in 32 bits)");
  }
  // Needs the difference stored just above as its divisor, so it must come after the check.
  figures.averageOnlineMinutes = average(counter(stats, kOnlineMinutesTotal), figures.remoteCalls);
  figures.averageDoorMinutes =
      average(counter(stats, kDoorMinutesTotal), counter(stats, kDoorsUsed));
  return figures;
}

void writeSummaryPage(BulletinText& out, const GeneralStats& stats) {
  // Worked out before anything is written, so a count out of range stops the run with the buffer
  // untouched.
  const UsageFigures figures = usageFigures(stats);

  putBoxEdge(out, kTopLeft, kTopRight);

  // These blanks come before the colour code, unlike those in a cell, which follow theirs; the
  // order shows in the bytes of a page with colours.
  putBlanks(out, 13);
  putColour(out, Colour::Cyan);
  put(out, "Log dated from");
  putBlanks(out, 3);
  putColour(out, Colour::Red);
  put(out, stats.firstDate);
  putColour(out, Colour::Cyan);
  put(out, " to ");
  putColour(out, Colour::Red);
  put(out, stats.lastDate);
  endLine(out);

  putBlanks(out, 13);
  putColour(out, Colour::White);
  put(out, repeated(kRule, 50));
  endLine(out);

  for (const SummaryRow& row : kSummaryRows) {
    putCell(out, row.left, row.width, stats, figures);
    putBlanks(out, 7);
    putCell(out, row.right, row.width, stats, figures);
    endLine(out);
    if (row.ruleAfter) putGroupRule(out);
  }

  putBoxEdge(out, kBottomLeft, kBottomRight);
}

}  // namespace quorvale
