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
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace quorvale {

// Sorts `entries` in place by key(entry), with exactly the result described above.
template <typename Entry, typename KeyOf>
void exchangeSort(std::vector<Entry>& entries, KeyOf key) {
  const std::size_t n = entries.size();
  if (n < 2) return;
  using Key = decltype(key(entries[0]));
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

  std::vector<Entry> sorted;
  sorted.reserve(n);
  for (const Slot& s : slots) sorted.push_back(std::move(entries[s.entry]));
  entries = std::move(sorted);
}

}  // namespace quorvale
