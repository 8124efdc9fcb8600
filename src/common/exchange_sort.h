// The exchange sort: the one ranking procedure of the program.
//
// Ascending by key with diminishing gaps: gap = n; while gap > 1, halve it
// and make passes i = 1 .. n - gap until a pass exchanges nothing, swapping
// entries i and i + gap whenever key(i) > key(i + gap). The comparison is
// strictly greater-than, and the order this leaves among equal keys is the
// order of every ranked list, so its result must be kept exactly.
//
// How it is computed: a pass with gap g only ever exchanges entries whose
// positions are equal modulo g, so the g chains of positions c, c+g, c+2g...
// are sorted independently, and repeating passes until none exchanges is a
// bubble sort of each chain. A bubble sort that swaps only on "greater than"
// never reorders equal keys: it leaves each chain in its stable sorted order.
// So each gap level is done as a stable sort of each chain, which gives the
// same result in O(n log^2 n) instead of the passes' quadratic worst case.
// Integer keys, the keys of every ranking, are sorted packed into 64-bit
// numbers; other keys by a stable sort of key and position.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvale {

namespace exchange_sort_detail {

// Integer keys of at most 32 bits, made unsigned with their order kept.
template <typename Key>
std::uint64_t orderedBits(Key key) {
  using Unsigned = std::make_unsigned_t<Key>;
  auto bits = static_cast<std::uint64_t>(static_cast<Unsigned>(key));
  if constexpr (std::is_signed_v<Key>) bits ^= std::uint64_t{1} << (8 * sizeof(Key) - 1);
  return bits;
}

// The gap levels for integer keys. A slot packs the key above the entry's
// number. A chain is stable-sorted by packing each key above the slot's
// position in the chain instead, so that a plain sort of the packed numbers
// orders equal keys by their position, which is what a stable sort does.
template <typename Key>
std::vector<std::uint32_t> sortPackedSlots(const std::vector<Key>& keys) {
  const std::size_t n = keys.size();
  std::vector<std::uint64_t> slots(n);
  for (std::size_t i = 0; i < n; ++i) slots[i] = orderedBits(keys[i]) << 32 | i;
  std::vector<std::uint64_t> chain;
  std::vector<std::uint64_t> byPosition;
  constexpr std::uint64_t kLow = 0xffffffffu;
  std::size_t gap = n;
  while (gap > 1) {
    gap /= 2;
    for (std::size_t start = 0; start < gap && start + gap < n; ++start) {
      chain.clear();
      for (std::size_t i = start; i < n; i += gap) chain.push_back(slots[i]);
      bool sorted = true;
      for (std::size_t k = 1; k < chain.size() && sorted; ++k)
        sorted = chain[k - 1] >> 32 <= chain[k] >> 32;
      if (sorted) continue;
      byPosition.resize(chain.size());
      for (std::size_t k = 0; k < chain.size(); ++k) byPosition[k] = (chain[k] & ~kLow) | k;
      std::sort(byPosition.begin(), byPosition.end());
      std::size_t i = start;
      for (std::uint64_t packed : byPosition) {
        slots[i] = chain[packed & kLow];
        i += gap;
      }
    }
  }
  std::vector<std::uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(slots[i] & kLow);
  return order;
}

}  // namespace exchange_sort_detail

// Sorts `entries` in place by key(entry), with exactly the result described above.
template <typename Entry, typename KeyOf>
void exchangeSort(std::vector<Entry>& entries, KeyOf key) {
  const std::size_t n = entries.size();
  if (n < 2) return;
  using Key = std::remove_cvref_t<decltype(key(entries[0]))>;
  std::vector<std::size_t> order;
  if constexpr (std::is_integral_v<Key> && sizeof(Key) <= 4) {
    if (n <= std::numeric_limits<std::uint32_t>::max()) {
      std::vector<Key> keys;
      keys.reserve(n);
      for (const Entry& entry : entries) keys.push_back(key(entry));
      std::vector<std::uint32_t> packed = exchange_sort_detail::sortPackedSlots(keys);
      order.assign(packed.begin(), packed.end());
    }
  }
  if (order.empty()) {
    struct Slot {
      Key key;
      std::size_t entry;  // index into the original order
    };
    std::vector<Slot> slots;
    slots.reserve(n);
    for (std::size_t i = 0; i < n; ++i) slots.push_back({key(entries[i]), i});

    std::vector<Slot> chain;
    auto byKey = [](const Slot& a, const Slot& b) { return a.key < b.key; };
    std::size_t gap = n;
    while (gap > 1) {
      gap /= 2;
      for (std::size_t start = 0; start < gap && start + gap < n; ++start) {
        chain.clear();
        for (std::size_t i = start; i < n; i += gap) chain.push_back(slots[i]);
        if (std::is_sorted(chain.begin(), chain.end(), byKey)) continue;
        std::stable_sort(chain.begin(), chain.end(), byKey);
        std::size_t i = start;
        for (const Slot& s : chain) {
          slots[i] = s;
          i += gap;
        }
      }
    }
    order.reserve(n);
    for (const Slot& s : slots) order.push_back(s.entry);
  }

  std::vector<Entry> sorted;
  sorted.reserve(n);
  for (std::size_t i : order) sorted.push_back(std::move(entries[i]));
  entries = std::move(sorted);
}

}  // namespace quorvale
