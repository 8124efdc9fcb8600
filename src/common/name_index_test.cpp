/*
 * Tests the name index and the entry chains built on it. Small cases pin down numbering and exact
 * comparison, a long run compares the index with a std::unordered_map while it grows, and the last
 * test walks chains in both orders.
 */
#include "common/name_index.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace quorvale {
namespace {

TEST(NameIndex, NumbersNamesInTheOrderTheyCameAndComparesThemExactly) {
  NameIndex index;
  EXPECT_EQ(findName(index, "JOHN DOE"), kNoName);
  // Near misses of one name: a space at either end, other case, one letter less, and the empty
  // name. Each has to get a number of its own.
  const char* const names[] = {"JOHN DOE", "", "JOHN DOE ", " JOHN DOE", "john doe", "JOHN DO"};
  for (std::uint32_t k = 0; k < std::size(names); ++k) {
    bool added = false;
    EXPECT_EQ(addName(index, names[k], &added), k) << names[k];
    EXPECT_TRUE(added) << names[k];
  }
  bool added = true;
  EXPECT_EQ(addName(index, "JOHN DOE", &added), 0u);
  EXPECT_FALSE(added);
  EXPECT_EQ(findName(index, ""), 1u);
  EXPECT_EQ(findName(index, "john doe"), 4u);
  EXPECT_EQ(findName(index, "JOHN D"), kNoName);
  EXPECT_EQ(nameCount(index), std::size(names));
  // The explicit length keeps the null byte and what follows; without it the string would end at
  // "JOHN".
  std::string withNull("JOHN\0DOE", 8);
  EXPECT_EQ(findName(index, withNull), kNoName);
  EXPECT_EQ(addName(index, withNull), 6u);
}

TEST(NameIndex, AgreesWithAMapOverManyNamesAsItGrows) {
  NameIndex index;
  std::unordered_map<std::string, std::uint32_t> numbers;
  std::uint32_t state = 7;
  for (int n = 0; n < 200000; ++n) {
    // Unsigned arithmetic wraps, so the sequence is the same on each run and a failure can be
    // repeated.
    state = state * 1103515245u + 12345u;
    // Names from a pool of 60,000, of many lengths, so most come again.
    std::uint32_t pick = (state >> 8) % 60000;
    // A pick of 24 gives one space and "NAME 24". The number at the end keeps names of different
    // picks distinct.
    std::string name = std::string(pick % 23, ' ') + "NAME " + std::to_string(pick);
    // The map's size is read before the insertion, so a new name gets the number the index should
    // give it next.
    auto [it, isNew] = numbers.try_emplace(name, static_cast<std::uint32_t>(numbers.size()));
    if (n % 3 == 0) {
      EXPECT_EQ(findName(index, name), isNew ? kNoName : it->second) << name;
      // A lookup adds nothing to the index, so the trial entry is taken out again. Left in, it
      // would put the map's later numbers one ahead.
      if (isNew) numbers.erase(it);
      continue;
    }
    bool added = false;
    ASSERT_EQ(addName(index, name, &added), it->second) << name;
    EXPECT_EQ(added, isNew) << name;
  }
  EXPECT_EQ(nameCount(index), numbers.size());
  // Looks up every name once more, now that growth has moved the early ones to other slots.
  for (const auto& [name, number] : numbers) EXPECT_EQ(findName(index, name), number) << name;
}

// The chain of each name in both orders, over names that stand once, twice
// and three times among the entries.
TEST(NameEntries, ChainsTheEntriesOfANameInEitherOrder) {
  const char* const names[] = {"A", "B", "A", "C", "A", "B"};
  struct Case {
    EntryOrder order;
    const char* name;
    std::vector<std::uint32_t> chain;
  };
  const Case cases[] = {
      {EntryOrder::kEarliestFirst, "A", {0, 2, 4}}, {EntryOrder::kEarliestFirst, "B", {1, 5}},
      {EntryOrder::kEarliestFirst, "C", {3}},       {EntryOrder::kEarliestFirst, "D", {}},
      {EntryOrder::kLatestFirst, "A", {4, 2, 0}},   {EntryOrder::kLatestFirst, "B", {5, 1}},
      {EntryOrder::kLatestFirst, "C", {3}},         {EntryOrder::kLatestFirst, "D", {}},
  };
  for (const Case& c : cases) {
    NameEntries index;
    index.order = c.order;
    for (const char* name : names) addEntry(index, name);
    EXPECT_EQ(entryCount(index), std::size(names));
    std::vector<std::uint32_t> chain;
    // The chain of "D" is empty because firstEntry() already gives kNoName for a name never added.
    for (std::uint32_t e = firstEntry(index, c.name); e != kNoName; e = nextEntry(index, e))
      chain.push_back(e);
    EXPECT_EQ(chain, c.chain) << c.name;
  }
}

}  // namespace
}  // namespace quorvale
