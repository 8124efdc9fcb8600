#include "common/exchange_sort.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace quorvale {
namespace {

struct Entry {
  std::string name;
  int key;
};

// The ranking: the sorted table read from the last entry back.
std::string ranking(std::vector<Entry> entries) {
  exchangeSort(entries, [](const Entry& e) { return e.key; });
  std::string out;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) out += it->name;
  return out;
}

TEST(ExchangeSort, TieOrders) {
  struct Case {
    std::vector<Entry> table;
    const char* ranking;
  };
  const Case cases[] = {
      {{}, ""},
      {{{"A", 0}}, "A"},
      {{{"A", 5}, {"B", 9}, {"C", 5}}, "BCA"},
      {{{"A", 0}, {"B", 1}, {"C", 1}, {"D", 0}}, "BCDA"},
      {{{"A", 1}, {"B", 2}, {"C", 1}, {"D", 1}}, "BCDA"},
      {{{"A", 3}, {"B", 3}, {"C", 3}}, "CBA"},  // no exchange: the reverse of the table
  };
  for (const Case& c : cases) EXPECT_EQ(ranking(c.table), c.ranking);
}

TEST(ExchangeSort, SortsAscendingWithNegativeKeys) {
  std::vector<int> values = {5, -3, 9, 0, 2, -3, 7, 1, 8};
  exchangeSort(values, [](int v) { return v; });
  EXPECT_EQ(values, (std::vector<int>{-3, -3, 0, 1, 2, 5, 7, 8, 9}));
}

}  // namespace
}  // namespace quorvale

namespace quorvale {
namespace {

// The procedure as the rankings define it, pass by pass.
void passByPass(std::vector<std::pair<int, int>>& entries) {
  std::size_t n = entries.size();
  std::size_t gap = n;
  while (gap > 1) {
    gap /= 2;
    bool exchanged = true;
    while (exchanged) {
      exchanged = false;
      for (std::size_t i = 0; i + gap < n; ++i) {
        if (entries[i].first > entries[i + gap].first) {
          std::swap(entries[i], entries[i + gap]);
          exchanged = true;
        }
      }
    }
  }
}

TEST(ExchangeSort, GivesExactlyTheOrderOfThePassByPassProcedure) {
  unsigned seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) & 0x7fff);
  };
  for (int round = 0; round < 300; ++round) {
    // Now and then a list long enough for chains that are sorted a byte of
    // the key at a time.
    std::size_t n = static_cast<std::size_t>(round % 25 == 0 ? 500 + 13 * round : next() % 200);
    int range = 1 + next() % (round % 3 == 0 ? 3 : 50);  // many ties in some rounds
    std::vector<std::pair<int, int>> expected;
    for (std::size_t i = 0; i < n; ++i) expected.push_back({next() % range, static_cast<int>(i)});
    std::vector<std::pair<int, int>> got = expected;
    passByPass(expected);
    exchangeSort(got, [](const std::pair<int, int>& e) { return e.first; });
    ASSERT_EQ(got, expected) << "round " << round << ", n " << n;
  }
}

TEST(ExchangeSort, WideAndNegativeKeysGiveThePassByPassOrderToo) {
  // Keys from the ends of the range and around zero, and keys that are not
  // integers (sorted the other way), against the procedure.
  const int extremes[] = {std::numeric_limits<int>::min(), -1, 0, 1,
                          std::numeric_limits<int>::max()};
  unsigned seed = 99;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) & 0x7fff);
  };
  for (int round = 0; round < 100; ++round) {
    std::size_t n = static_cast<std::size_t>(round % 10 == 0 ? 600 + 29 * round : next() % 300);
    std::vector<std::pair<int, int>> expected;
    for (std::size_t i = 0; i < n; ++i) {
      int key = round % 2 == 0 ? extremes[next() % 5] : next() % 41 - 20;
      expected.push_back({key, static_cast<int>(i)});
    }
    std::vector<std::pair<int, int>> got = expected;
    std::vector<std::pair<int, int>> byDouble = expected;
    passByPass(expected);
    exchangeSort(got, [](const std::pair<int, int>& e) { return e.first; });
    ASSERT_EQ(got, expected) << "round " << round << ", n " << n;
    exchangeSort(byDouble,
                 [](const std::pair<int, int>& e) { return static_cast<double>(e.first); });
    ASSERT_EQ(byDouble, expected) << "round " << round << ", n " << n;
    std::vector<std::pair<int, int>> byShort = got;
    for (auto& e : byShort) e.first = static_cast<short>(e.first);
    std::vector<std::pair<int, int>> shortExpected = byShort;
    passByPass(shortExpected);
    exchangeSort(byShort, [](const std::pair<int, int>& e) { return static_cast<short>(e.first); });
    ASSERT_EQ(byShort, shortExpected) << "round " << round << ", n " << n;
  }
}

}  // namespace
}  // namespace quorvale
