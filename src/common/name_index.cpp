/*
 * A hash table with open addressing: a name's hash picks its first slot, and the search moves on
 * one slot at a time until it meets the name or a free slot. Slots hold only hash and number; the
 * name's bytes are found through nameEnds. addEntry() builds on addName() and links table entries
 * of equal names into chains.
 */
#include "common/name_index.h"

#include <functional>

#include "common/failure.h"

namespace quorvale {

namespace {

// Must be a power of two, as the slot is taken with a mask; doubling keeps it one.
constexpr std::size_t kFirstSlots = 64;

std::uint32_t hashOf(std::string_view name) {
  std::size_t h = std::hash<std::string_view>{}(name);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// After "AB" and "C" nameEnds is {2, 3}, so name 1 runs from 2 to 3.
std::string_view nameAt(const NameIndex& index, std::uint32_t number) {
  std::size_t start = number == 0 ? 0 : index.nameEnds[number - 1];
  return std::string_view(index.names).substr(start, index.nameEnds[number] - start);
}

// The slot that holds `name`, or the free slot where it would go.
std::size_t slotOf(const NameIndex& index, std::string_view name, std::uint32_t hash) {
  std::size_t mask = index.slots.size() - 1;
  // Ends because at least half the slots are free. The slots must not be empty, or the mask would
  // wrap around.
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const NameIndex::Slot& slot = index.slots[s];
    if (slot.number == kNoName) return s;
    if (slot.hash == hash && nameAt(index, slot.number) == name) return s;
  }
}

void grow(NameIndex& index) {
  std::vector<NameIndex::Slot> old = std::move(index.slots);
  index.slots.assign(old.empty() ? kFirstSlots : old.size() * 2, NameIndex::Slot{});
  std::size_t mask = index.slots.size() - 1;
  // The names are distinct and their hashes stored, so each only needs a free slot and no text is
  // compared.
  for (const NameIndex::Slot& slot : old) {
    if (slot.number == kNoName) continue;
    std::size_t s = slot.hash & mask;
    while (index.slots[s].number != kNoName) s = (s + 1) & mask;
    index.slots[s] = slot;
  }
}

}  // namespace

std::uint32_t findName(const NameIndex& index, std::string_view name) {
  return findNameByHash(index, name, hashOf(name));
}

std::uint32_t nameHash(std::string_view name) {
  return hashOf(name);
}

std::uint32_t findNameByHash(const NameIndex& index, std::string_view name, std::uint32_t hash) {
  if (index.slots.empty()) return kNoName;
  return index.slots[slotOf(index, name, hash)].number;
}

std::uint32_t addName(NameIndex& index, std::string_view name, bool* added) {
  // Grows before the slot is looked up, since growing would invalidate the reference. With 64
  // slots, 32 names fit; the next call sees 33 * 2 = 66 and doubles to 128.
  if ((nameCount(index) + 1) * 2 > index.slots.size()) grow(index);
  std::uint32_t hash = hashOf(name);
  NameIndex::Slot& slot = index.slots[slotOf(index, name, hash)];
  if (added != nullptr) *added = slot.number == kNoName;
  if (slot.number != kNoName) return slot.number;
  if (nameCount(index) >= kNoName - 1 || index.names.size() + name.size() >= kNoName) {
    fail("too many names to index");
  }
  index.names.append(name);
  slot.hash = hash;
  // Taken before nameEnds grows, so the count is still the new name's number.
  slot.number = static_cast<std::uint32_t>(nameCount(index));
  index.nameEnds.push_back(static_cast<std::uint32_t>(index.names.size()));
  return slot.number;
}

void addEntry(NameEntries& index, std::string_view name) {
  bool added = false;
  std::uint32_t number = addName(index.names, name, &added);
  if (entryCount(index) >= kNoName) fail("too many entries to index");
  auto entry = static_cast<std::uint32_t>(entryCount(index));
  if (added) {
    index.head.push_back(entry);
    index.tail.push_back(entry);
    index.next.push_back(kNoName);
  } else if (index.order == EntryOrder::kEarliestFirst) {
    // For names A, B, A, entry 2 is linked as next[0] = 2 and becomes the tail.
    index.next[index.tail[number]] = entry;
    index.tail[number] = entry;
    index.next.push_back(kNoName);
  } else {
    // Here entry 2 gets next[2] = 0 and becomes the head; the tail stays at entry 0.
    index.next.push_back(index.head[number]);
    index.head[number] = entry;
  }
}

}  // namespace quorvale
