// An index of names, for tables of many thousands of entries whose names
// are looked up millions of times (the totals of users and items).
//
// Each distinct name gets a number: 0, 1, 2 ... in the order in which the
// names were first added. Names are compared exactly, byte for byte. The
// slots lie in one array and the names one after another in one text, so a
// lookup touches little memory: one slot, then the name it compares.
//
// NameEntries builds on it the index of a table by name that the merges of
// the users and of the items use: the entries of one name chained, so that
// a merged line reaches every entry of an equal name.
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

// The hash of `name` by which findName() looks for it, for a caller that
// works it out ahead, on another thread.
std::uint32_t nameHash(std::string_view name);

// findName() of a name whose nameHash() is `hash`.
std::uint32_t findNameByHash(const NameIndex& index, std::string_view name, std::uint32_t hash);

// Has the processor fetch the slot where a name of hash `hash` is looked
// for first, so that a lookup a little later does not wait for memory.
inline void prefetchSlot(const NameIndex& index, std::uint32_t hash) {
  if (!index.slots.empty()) __builtin_prefetch(&index.slots[hash & (index.slots.size() - 1)]);
}

// The number in the slot where a name of hash `hash` is looked for first
// when that slot holds a name of that hash (most likely the name), else
// kNoName; for fetching ahead what a lookup will touch.
inline std::uint32_t likelyNumber(const NameIndex& index, std::uint32_t hash) {
  if (index.slots.empty()) return kNoName;
  const NameIndex::Slot& slot = index.slots[hash & (index.slots.size() - 1)];
  return slot.hash == hash ? slot.number : kNoName;
}

// Has the processor fetch name number `number`.
inline void prefetchName(const NameIndex& index, std::uint32_t number) {
  std::size_t start = number == 0 ? 0 : index.nameEnds[number - 1];
  __builtin_prefetch(index.names.data() + start);
}

// The number of `name`; a new name is added and gets the next number, and
// `added` (when given) tells which happened.
std::uint32_t addName(NameIndex& index, std::string_view name, bool* added = nullptr);

// The order in which the entries of one name are chained.
enum class EntryOrder { kEarliestFirst, kLatestFirst };

// The entries of a table by name. Entries are numbered 0, 1, 2 ... in the
// order in which they are added, as their positions in the table. Each
// distinct name stands in one entry unless the table was loaded from a file
// edited by hand; the entries of such a name are chained in `order`.
struct NameEntries {
  NameIndex names;
  EntryOrder order = EntryOrder::kEarliestFirst;
  std::vector<std::uint32_t> head;  // by name number: the first entry of its chain
  std::vector<std::uint32_t> tail;  // by name number: the last entry of its chain
  std::vector<std::uint32_t> next;  // by entry: the next entry of its chain, or kNoName
};

// Adds the next entry (number entryCount(index)) under `name`.
void addEntry(NameEntries& index, std::string_view name);

// The number of entries added.
inline std::size_t entryCount(const NameEntries& index) {
  return index.next.size();
}

// The first entry of `name`'s chain, or kNoName when no entry has the name.
inline std::uint32_t firstEntry(const NameEntries& index, std::string_view name) {
  std::uint32_t number = findName(index.names, name);
  return number == kNoName ? kNoName : index.head[number];
}

// firstEntry() of a name whose nameHash() is `hash`.
inline std::uint32_t firstEntryByHash(const NameEntries& index, std::string_view name,
                                      std::uint32_t hash) {
  std::uint32_t number = findNameByHash(index.names, name, hash);
  return number == kNoName ? kNoName : index.head[number];
}

// The entry after `entry` in its name's chain, or kNoName.
inline std::uint32_t nextEntry(const NameEntries& index, std::uint32_t entry) {
  return index.next[entry];
}

// Calls fold(i) for i = 0 to count - 1 in order, where record i looks up
// the name of hash hashOf(i), and has the processor fetch ahead what those
// lookups touch, so that they do not wait for memory one after the other:
// the slot of a record sixteen ahead, then, once that slot is at hand, the
// name it holds and the first entry of that name (entryAhead(entry)) eight
// ahead.
template <typename HashOf, typename EntryAhead, typename Fold>
void foldFetchingAhead(const NameEntries& index, std::size_t count, HashOf hashOf,
                       EntryAhead entryAhead, Fold fold) {
  constexpr std::size_t kSlotAhead = 16;
  constexpr std::size_t kEntryAhead = 8;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kSlotAhead < count) prefetchSlot(index.names, hashOf(i + kSlotAhead));
    if (i + kEntryAhead < count) {
      std::uint32_t number = likelyNumber(index.names, hashOf(i + kEntryAhead));
      if (number != kNoName) {
        prefetchName(index.names, number);
        entryAhead(index.head[number]);
      }
    }
    fold(i);
  }
}

}  // namespace quorvale
