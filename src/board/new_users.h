// The new-users file "NewUsers.dat": one line for each user whose first
// call a run counted, in the order of the calls, kept from run to run (a
// run without "/A" empties it). A line is the user's name right-aligned in
// the 31-character name field of the user line (board/user_line.h); a
// reader takes the first 31 characters of a line as the name and skips the
// rest. The analysis extends the file, the general usage phase and the
// exports read it, and the board check reads it as the phase will, all
// through this module.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/user_line.h"
#include "fs/text_reader.h"

namespace quorvale {

constexpr const char* kNewUsersFile = "NewUsers.dat";

// Characters of a line taken as the name; the rest is skipped.
constexpr std::size_t kNewUserNameLength = kNameFieldWidth;

// The most characters putNewUserLine writes for `name`.
std::size_t newUserLineMost(std::string_view name);

// Writes the line of a new user at p, without line end; returns the end.
char* putNewUserLine(char* p, std::string_view name);

// The name of the next line; the rest of the line is skipped.
std::string readNewUserName(TextReader& names);

// Opens the file by the reading rule of the program's own files; a file
// that cannot be opened stops the run.
TextReader openNewUsers(Stage& stage);

// The names of the file as it stands, in file order; a missing file gives
// none, text after a Ctrl-Z stops the run. Nothing is created or changed.
std::vector<std::string> readNewUsersIfAny(Stage& stage);

// Reads the file to its end as the general usage phase will, changing
// nothing: a missing file passes; one that cannot be read, or whose Ctrl-Z
// stands before more text, stops the run naming the file and line.
void checkNewUsersFile(Stage& stage);

}  // namespace quorvale
