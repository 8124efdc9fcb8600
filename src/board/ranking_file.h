// The ranking work files "Up30.pas" to "Hang30.pas" (names in run_files.h):
// the users ranked by one of their ten counts, written by the top-user
// lists and read back by the user bulletins in the same run.
//
// A work file is a header line (22 blanks, "User Name", the list's blanks
// and its column label), a rule line (22 blanks and the list's hyphens),
// then one 47-character line per user from the largest count down: the
// 31-character name field, a blank, and the count right-aligned in 15.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/count.h"
#include "fs/text_reader.h"

namespace quorvale {

// The header and rule lines of a work file, each ended by CR LF.
std::string rankingHeader(std::string_view label, std::size_t labelSpaces, std::size_t ruleHyphens);

// Appends the line of one ranked user, ended by CR LF.
void appendRankingLine(std::string& out, std::string_view nameField, Count count);

// A ranked user as the bulletins read it back.
struct TopEntry {
  std::string nameField;
  Count count = 0;
};

// The first `count` users of a work file (its two header lines skipped):
// each a 31-character name field and the number after it; the positions
// past its end read as an empty name with the count 0.
std::vector<TopEntry> readRankingEntries(TextReader& reader, std::size_t count);

}  // namespace quorvale
