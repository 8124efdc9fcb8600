// The user line of the extract "Tem1.pas" and of the data file "DAT1.pas"
// (after its two header lines): the 31-character name field, the name
// right-aligned in it, then ten counts, each right-aligned in 7 columns. A
// count of seven or more characters would fill its column and run into the
// one before, so that the line would read back as other numbers: it is
// written after one blank of its own. The analysis writes the line, the user
// store reads it back and writes it again, all through this module.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/count.h"
#include "fs/text_reader.h"

namespace quorvale {

constexpr std::size_t kNameFieldWidth = 31;
constexpr std::size_t kUserCountWidth = 7;

// The counts of a user line.
constexpr std::size_t kUserLineCounts = 10;

// The most characters putUserCount writes: its own blank, a sign and ten
// digits.
constexpr std::size_t kUserCountMost = 12;

// Writes `name` right-aligned in the name field at p (a longer name whole);
// returns the end.
char* putUserName(char* p, std::string_view name);

// Writes `count` in its column at p, after a blank of its own when it is too
// wide for it; returns the end.
char* putUserCount(char* p, Count count);

// Appends the line of a name field as read and its counts, without line end.
void appendUserLine(std::string& out, std::string_view nameField,
                    std::span<const Count, kUserLineCounts> counts);

// Reads a user line that lies whole in `line`: the name field is its first
// 31 characters, then come ten integers separated by blanks and tabs. False
// when the line does not hold all ten numbers or one of them is not a
// number; readUserLine then settles it.
bool parseUserLine(std::string_view line, std::string& nameField,
                   std::span<Count, kUserLineCounts> counts);

// Reads the next user line from `reader`: the name field is the next 31
// characters of the line, then come ten integers (blanks and line ends
// skipped), then the rest of the line is skipped. A line that holds all ten
// numbers, as nearly all do, is taken at once. A file that ends
// before the tenth number was cut short: the run stops naming the file and
// the line.
void readUserLine(TextReader& reader, std::string& nameField,
                  std::span<Count, kUserLineCounts> counts);

}  // namespace quorvale
