#include "common/exchange_sort.h"

#include <gtest/gtest.h>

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
