// The ten top-user rankings: every user ranked by each of the ten counts
// into the work files "Up30.pas" to "Hang30.pas".
//
// Each ranking starts from the saved "DAT1.pas", sorts by its count
// with the exchange sort and writes the entries from the largest count
// down. The work files hold every user; the bulletins show the first 30.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/phase_context.h"
#include "users/user_store.h"

namespace quorvale {

struct TopUserList {
  const char* word;  // shown after "Searching Top Users - "
  const char* workFile;
  const char* label;        // column label of the header line
  std::size_t labelSpaces;  // blanks between "User Name" and the label
  std::size_t ruleHyphens;  // hyphens of the rule line
};

// The lists in the count order: topUserLists()[k] ranks by count k.
const std::array<TopUserList, kUserCounts>& topUserLists();

// The positions in `table` of list `key`, ranked: the exchange sort by the
// key count, read from the last sorted position back (largest count first).
std::vector<std::uint32_t> rankUsers(const UserTable& table, UserCount key);

// The work file of list `key` for `table` (board/ranking_file.h), its
// users from the last sorted position back to the first.
std::string formatTopUserList(const UserTable& table, UserCount key);

// Builds the ten work files from "DAT1.pas" as saved, read again once.
void buildTopUserLists(PhaseContext& context);

// Builds them from `saved`, the table just saved, which reads back as it
// stands (readsBackAsItStands() in user_store.h).
void buildTopUserLists(PhaseContext& context, const UserTable& saved);

}  // namespace quorvale
