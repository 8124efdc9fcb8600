// The entries of a table that a merge touched, in the order it first
// touched them, each with the values it held before that: what a table of
// the merged lines alone would hold is then the table after the merge less
// those values, without reading the lines a second time.
//
// The difference is that table only while every line reaches one entry; a
// merge whose line reaches several (a name held twice) says so, and the
// table of the lines alone must then be made by merging them into an empty
// table.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvale {

template <typename Values>
struct FirstTouches {
  std::vector<std::uint32_t> entries;  // in the order first touched
  std::vector<Values> before;          // by position in `entries`
  std::vector<char> seen;              // by entry of the table
  bool oneEntryEach = true;            // false: the difference is not the lines' table

  // Notes that a line reaches `entry`, which holds `was` (a value-initialised
  // Values for an entry the line adds).
  void touch(std::uint32_t entry, const Values& was) {
    if (entry >= seen.size()) seen.resize(std::max<std::size_t>(entry + 1, seen.size() * 2));
    if (seen[entry] != 0) return;
    seen[entry] = 1;
    entries.push_back(entry);
    before.push_back(was);
  }
};

}  // namespace quorvale
