// An index of names, for tables of many thousands of entries whose names
// are looked up millions of times (the totals of users and items).
//
// Each distinct name gets a number: 0, 1, 2 ... in the order in which the
// names were first added. Names are compared exactly, byte for byte. The
// slots lie in one array and the names one after another in one text, so a
// lookup touches little memory: one slot, then the name it compares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvale {

constexpr std::uint32_t kNoName = 0xffffffffu;

struct NameIndex {
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t number = kNoName;  // kNoName: a free slot
  };
  std::vector<Slot> slots;              // a power of two, never more than half full
  std::string names;                    // the distinct names, one after another
  std::vector<std::uint32_t> nameEnds;  // where name k ends in `names`
};

// The number of distinct names in the index.
inline std::size_t nameCount(const NameIndex& index) {
  return index.nameEnds.size();
}

// The number of `name`, or kNoName when it was never added.
std::uint32_t findName(const NameIndex& index, std::string_view name);

// The number of `name`; a new name is added and gets the next number, and
// `added` (when given) tells which happened.
std::uint32_t addName(NameIndex& index, std::string_view name, bool* added = nullptr);

}  // namespace quorvale
