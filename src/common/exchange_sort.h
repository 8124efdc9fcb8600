// The exchange sort: the one ranking procedure of the program.
//
// Ascending by key with diminishing gaps: gap = n; while gap > 1, halve it
// and make passes i = 1 .. n - gap until a pass exchanges nothing, swapping
// entries i and i + gap whenever key(i) > key(i + gap). The comparison is
// strictly greater-than, and the order this leaves among equal keys is the
// order of every ranked list, so it must not be replaced by another sort.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace quorvale {

// Sorts `entries` in place by key(entry), exactly as described above.
template <typename Entry, typename KeyOf>
void exchangeSort(std::vector<Entry>& entries, KeyOf key) {
  const std::size_t n = entries.size();
  // The keys are sorted alongside the entries so that the passes touch one
  // compact array; whole entries are exchanged together with their keys.
  using Key = decltype(key(entries[0]));
  std::vector<Key> keys;
  keys.reserve(n);
  for (const Entry& e : entries) keys.push_back(key(e));
  std::size_t gap = n;
  while (gap > 1) {
    gap /= 2;
    bool exchanged = true;
    while (exchanged) {
      exchanged = false;
      for (std::size_t i = 0; i + gap < n; ++i) {
        if (keys[i] > keys[i + gap]) {
          std::swap(keys[i], keys[i + gap]);
          std::swap(entries[i], entries[i + gap]);
          exchanged = true;
        }
      }
    }
  }
}

}  // namespace quorvale
