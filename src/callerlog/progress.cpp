/*
 * Shows the callers of an analysed log on the console, either directly or from records held until
 * their running numbers are known. holdUser and holdLongName append records to one string, and
 * showHeld reads them back in the same order, numbers the callers and prints them. Separate logs
 * must be shown in log order, with the count returned by one showHeld passed to the next, or
 * numbering, line breaks and legend go astray.
 */
#include "callerlog/progress.h"

#include <string>

#include "common/console.h"
#include "common/text.h"

namespace quorvale {

namespace {

struct LegendEntry {
  int colour;
  const char* text;
};

// The colours must stay the same as those userColour returns, or the legend misleads.
const LegendEntry kLegend[] = {
    {console::kWhite, "          Normal User  "},
    {console::kYellow, "     New User     "},
    {console::kLightBlue, "   Hidden User  "},
    {console::kLightRed, "   Invalid Logon"},
};

constexpr std::size_t kNameColumns = 31;
constexpr std::size_t kNumberColumns = 7;
constexpr char kSingleLine = static_cast<char>(196);
// At two callers a line, 40 callers fill 20 lines between legends.
constexpr Count kLegendEvery = 40;

// A held record: its kind, then texts each after its length in two bytes.
constexpr char kUserRecord = 'U';
constexpr char kUserRecordNew = 'N';
constexpr char kUserRecordHidden = 'H';
constexpr char kUserRecordNewHidden = 'B';
constexpr char kLongNameRecord = 'L';

// The length goes low byte first: 300 is stored as 44, then 1 (1 * 256 + 44). Two bytes hold at
// most 65535, so a longer text is cut to that.
void holdText(std::string& records, std::string_view text) {
  std::size_t size = text.size() < 0xffff ? text.size() : 0xffff;
  records.push_back(static_cast<char>(size & 0xff));
  records.push_back(static_cast<char>(size >> 8));
  records.append(text.data(), size);
}

// `at` must stand on a length written by holdText and is moved past the text, ready for the next
// one. The result is a view into `records` and ends with any change to that string.
std::string_view heldText(const std::string& records, std::size_t& at) {
  // The casts keep bytes above 127 from turning negative where char is signed.
  std::size_t size = static_cast<unsigned char>(records[at]) |
                     static_cast<std::size_t>(static_cast<unsigned char>(records[at + 1])) << 8;
  std::string_view text(records.data() + at + 2, size);
  at += 2 + size;
  return text;
}

}  // namespace

void showLegend() {
  console::clearScreen();
  for (const LegendEntry& entry : kLegend) {
    console::setTextColour(entry.colour);
    console::write(entry.text);
  }
  console::lineBreak();
  console::lineBreak();
}

int userColour(std::string_view name, bool newUser, bool hidden) {
  int colour = console::kWhite;
  if (newUser) colour = console::kYellow;
  if (hidden) colour = console::kLightBlue;
  if (name == "Invalid Logon") colour = console::kLightRed;
  return colour;
}

namespace {

// reportUser, with the two pieces of one colour each built in `text`, which
// the caller keeps from one user to the next: this runs once for every call
// of the log.
void reportUserInto(std::string& text, std::string_view name, bool newUser, bool hidden,
                    Count usersProcessed) {
  console::setTextColour(userColour(name, newUser, hidden));
  text.clear();
  appendRightAligned(text, name, kNameColumns);
  text += ' ';
  console::write(text);
  console::setTextColour(console::kLightRed);
  text.clear();
  appendDecimalField(text, usersProcessed, kNumberColumns);
  console::write(text);
  // Each caller takes 31 + 1 + 7 = 39 columns, so two fit on a line; an odd count leaves the line
  // open for the next caller.
  if (usersProcessed % 2 == 0) console::lineBreak();
}

}  // namespace

void reportUser(std::string_view name, bool newUser, bool hidden, Count usersProcessed) {
  std::string text;
  reportUserInto(text, name, newUser, hidden, usersProcessed);
}

void warnLongName(std::string_view label, std::string_view name) {
  console::lineBreak();
  std::string text(label);
  text += name;
  console::warn(text);
}

void holdUser(ProgressLog& log, std::string_view name, bool newUser, bool hidden) {
  static const char kKinds[2][2] = {{kUserRecord, kUserRecordHidden},
                                    {kUserRecordNew, kUserRecordNewHidden}};
  // The flags serve as indexes 0 and 1: a new user who is not hidden gives [1][0], 'N'.
  log.records.push_back(kKinds[newUser][hidden]);
  holdText(log.records, name);
  ++log.users;
}

void holdLongName(ProgressLog& log, std::string_view label, std::string_view name) {
  log.records.push_back(kLongNameRecord);
  holdText(log.records, label);
  holdText(log.records, name);
}

Count showHeld(ProgressLog& log, Count usersBefore) {
  Count shown = usersBefore;
  std::string text;  // the pieces of each user's line, built anew in one buffer
  std::size_t at = 0;
  while (at < log.records.size()) {
    char kind = log.records[at++];
    std::string_view first = heldText(log.records, at);
    if (kind == kLongNameRecord) {
      // The label was read first and the name second, the order in which holdLongName stored them.
      // Long names do not raise the caller count.
      warnLongName(first, heldText(log.records, at));
      continue;
    }
    ++shown;
    // True for callers 1, 41, 81 and so on. With usersBefore 39 and two held callers, number 40
    // ends its line and number 41 starts below a fresh legend.
    if (shown % kLegendEvery == 1) showLegend();
    reportUserInto(text, first, kind == kUserRecordNew || kind == kUserRecordNewHidden,
                   kind == kUserRecordHidden || kind == kUserRecordNewHidden, shown);
  }
  // Cleared only after the loop, because the names shown are views into this string.
  log.records.clear();
  log.users = 0;
  return shown;
}

void showSummary(const ProgressCounts& counts) {
  console::setTextColour(console::kWhite);
  // Ends the line that an odd number of callers leaves open; after an even number it gives a blank
  // line.
  console::lineBreak();
  console::write(repeated(kSingleLine, 80));
  console::lineBreak();
  console::setTextColour(console::kLightCyan);
  console::write("               Users Processed: ");
  console::write(decimalField(counts.usersProcessed, kNumberColumns));
  console::write("               New Users......: ");
  console::write(decimalField(counts.newUsers, kNumberColumns));
  console::lineBreak();
  console::lineBreak();
}

}  // namespace quorvale
