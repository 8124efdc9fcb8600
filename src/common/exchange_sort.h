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
// numbers (a long chain a byte of its keys at a time); other keys by a
// stable sort of key and position.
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

// Runs the gap levels over `slots`: for gap = n / 2, n / 4, ..., 1, each
// chain of positions start, start + gap, ... is gathered, left in its stable
// order by key by sortChain (which returns false when the chain was already
// in order) and put back.
template <typename Slot, typename SortChain>
void sortGapChains(std::vector<Slot>& slots, SortChain sortChain) {
  const std::size_t n = slots.size();
  std::vector<Slot> chain;
  std::size_t gap = n;
  while (gap > 1) {
    gap /= 2;
    for (std::size_t start = 0; start < gap && start + gap < n; ++start) {
      chain.clear();
      for (std::size_t i = start; i < n; i += gap) chain.push_back(slots[i]);
      if (!sortChain(chain)) continue;
      std::size_t i = start;
      for (const Slot& s : chain) {
        slots[i] = s;
        i += gap;
      }
    }
  }
}

// Chains at least this long are sorted by radixByKey().
constexpr std::size_t kRadixChain = 256;

// Sorts packed slots stably by their key (the upper 32 bits), a byte at a
// time from the lowest: each pass keeps the order of equal bytes, so the
// whole keeps the order of equal keys, as a stable sort does. A byte in
// which all keys agree needs no pass. `spare` is room to work in.
inline void radixByKey(std::vector<std::uint64_t>& slots, std::vector<std::uint64_t>& spare) {
  spare.resize(slots.size());
  for (int shift = 32; shift < 64; shift += 8) {
    std::size_t counts[256] = {};
    for (std::uint64_t slot : slots) ++counts[(slot >> shift) & 0xff];
    if (counts[(slots[0] >> shift) & 0xff] == slots.size()) continue;
    std::size_t start = 0;
    for (std::size_t& count : counts) {
      std::size_t here = count;
      count = start;
      start += here;
    }
    for (std::uint64_t slot : slots) spare[counts[(slot >> shift) & 0xff]++] = slot;
    slots.swap(spare);
  }
}

// The order of the entries for integer keys. A slot packs the key above the
// entry's number. A chain is stable-sorted by packing each key above the
// slot's position in the chain instead, so that a plain sort of the packed
// numbers orders equal keys by their position, which is what a stable sort
// does.
template <typename Key>
std::vector<std::size_t> orderOfPackedKeys(const std::vector<Key>& keys) {
  constexpr std::uint64_t kLow = 0xffffffffu;
  std::vector<std::uint64_t> slots(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) slots[i] = orderedBits(keys[i]) << 32 | i;
  std::vector<std::uint64_t> byPosition;
  sortGapChains(slots, [&byPosition](std::vector<std::uint64_t>& chain) {
    bool sorted = true;
    for (std::size_t k = 1; k < chain.size() && sorted; ++k)
      sorted = chain[k - 1] >> 32 <= chain[k] >> 32;
    if (sorted) return false;
    if (chain.size() >= kRadixChain) {
      radixByKey(chain, byPosition);
      return true;
    }
    byPosition.resize(chain.size());
    for (std::size_t k = 0; k < chain.size(); ++k) byPosition[k] = (chain[k] & ~kLow) | k;
    std::sort(byPosition.begin(), byPosition.end());
    for (std::uint64_t& packed : byPosition) packed = chain[packed & kLow];
    chain.swap(byPosition);
    return true;
  });
  std::vector<std::size_t> order(slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) order[i] = slots[i] & kLow;
  return order;
}

// The order of the entries for any other keys: a stable sort of each chain.
template <typename Key>
std::vector<std::size_t> orderOfKeys(const std::vector<Key>& keys) {
  struct Slot {
    Key key;
    std::size_t entry;  // index into the original order
  };
  std::vector<Slot> slots;
  slots.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) slots.push_back({keys[i], i});
  auto byKey = [](const Slot& a, const Slot& b) { return a.key < b.key; };
  sortGapChains(slots, [&byKey](std::vector<Slot>& chain) {
    if (std::is_sorted(chain.begin(), chain.end(), byKey)) return false;
    std::stable_sort(chain.begin(), chain.end(), byKey);
    return true;
  });
  std::vector<std::size_t> order;
  order.reserve(slots.size());
  for (const Slot& s : slots) order.push_back(s.entry);
  return order;
}

}  // namespace exchange_sort_detail

// Sorts `entries` in place by key(entry), with exactly the result described above.
template <typename Entry, typename KeyOf>
void exchangeSort(std::vector<Entry>& entries, KeyOf key) {
  const std::size_t n = entries.size();
  if (n < 2) return;
  using Key = std::remove_cvref_t<decltype(key(entries[0]))>;
  std::vector<Key> keys;
  keys.reserve(n);
  for (const Entry& entry : entries) keys.push_back(key(entry));
  std::vector<std::size_t> order;
  if constexpr (std::is_integral_v<Key> && sizeof(Key) <= 4) {
    order = n <= std::numeric_limits<std::uint32_t>::max()
                ? exchange_sort_detail::orderOfPackedKeys(keys)
                : exchange_sort_detail::orderOfKeys(keys);
  } else {
    order = exchange_sort_detail::orderOfKeys(keys);
  }

  std::vector<Entry> sorted;
  sorted.reserve(n);
  for (std::size_t i : order) sorted.push_back(std::move(entries[i]));
  entries = std::move(sorted);
}

}  // namespace quorvale
