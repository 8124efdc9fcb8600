#include "history/history_store.h"

#include <gtest/gtest.h>

#include <utility>

namespace quorvale {
namespace {

// A store handed on keeps what it knows of its history: one that forgot
// that the history holds a night would write the row before the history
// again on its first night.
TEST(HistoryStore, AMovedStoreKeepsWhatItKnows) {
  for (bool begun : {false, true}) {
    HistoryStore store;
    store.path = "Quorvale.sqlite";
    store.begun = begun;
    HistoryStore moved(std::move(store));
    EXPECT_EQ(moved.path, "Quorvale.sqlite");
    EXPECT_EQ(moved.begun, begun);
    EXPECT_FALSE(moved.writing);
  }
}

}  // namespace
}  // namespace quorvale
