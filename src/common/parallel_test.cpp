#include "common/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorvale {
namespace {

// Waits, without a time limit, until another thread sets `flag`.
void awaitFlag(const std::atomic<bool>& flag) {
  while (!flag.load()) std::this_thread::yield();
}

// The threads that ran some work, as a set of their ids.
struct ThreadsSeen {
  std::mutex mutex;
  std::set<std::thread::id> ids;
  void note() {
    std::lock_guard<std::mutex> hold(mutex);
    ids.insert(std::this_thread::get_id());
  }
};

// On every number of jobs the items are taken in their order on the
// calling thread, each after its work, and no more threads than the jobs
// do the work.
TEST(RunInOrder, TakesInOrderOnTheCallerWithAtMostTheJobsThreads) {
  for (unsigned jobs : {1u, 2u, 5u}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    WorkPool pool(jobs);
    ASSERT_EQ(pool.jobs, jobs);
    ThreadsSeen seen;
    std::vector<std::atomic<bool>> worked(200);
    std::vector<std::size_t> taken;
    bool allOnCaller = true;
    std::thread::id caller = std::this_thread::get_id();
    runInOrder(
        pool, worked.size(), jobs, 7,
        [&](std::size_t i) {
          seen.note();
          worked[i] = true;
        },
        [&](std::size_t i) {
          allOnCaller = allOnCaller && std::this_thread::get_id() == caller && worked[i].load();
          taken.push_back(i);
        });
    ASSERT_EQ(taken.size(), worked.size());
    for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
    EXPECT_TRUE(allOnCaller);
    EXPECT_LE(seen.ids.size(), jobs);
  }
}

// No item starts more than `window` items ahead of the last one taken.
TEST(RunInOrder, NoItemStartsBeyondTheWindow) {
  WorkPool pool(4);
  std::atomic<std::size_t> taken{0};
  std::atomic<bool> beyond{false};
  runInOrder(
      pool, 300, 4, 3,
      [&](std::size_t i) {
        if (i >= taken.load() + 3) beyond = true;
      },
      [&](std::size_t i) { taken = i + 1; });
  EXPECT_FALSE(beyond.load());
}

// While the first item is being taken, the items of the window have all
// started and none beyond it: the threads that find nothing to start go
// idle instead. (Items 1 and 2 hold their worker until the take is done.)
TEST(RunInOrder, WhileAnItemIsTakenTheWindowIsFullAndNoMore) {
  constexpr std::size_t kWindow = 3;
  WorkPool pool(kWindow + 1);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> released{false};
  std::atomic<std::size_t> started{0};  // of items 1 to kWindow - 1
  std::atomic<std::size_t> held{0};     // workers held by those items
  std::atomic<bool> beyond{false};
  runInOrder(
      pool, 20, kWindow + 1, kWindow,
      [&](std::size_t i) {
        if (released.load() || i == 0) return;
        if (i >= kWindow) {
          beyond = true;
          return;
        }
        ++started;
        if (std::this_thread::get_id() == caller) return;
        ++held;
        awaitFlag(released);
      },
      [&](std::size_t i) {
        if (i != 0) return;
        // Every helper has been taken up, and every worker either holds an
        // item or has gone idle.
        for (bool settled = false; !settled; std::this_thread::yield()) {
          std::lock_guard<std::mutex> hold(pool.mutex);
          settled = started.load() == kWindow - 1 && pool.tasks.empty() &&
                    pool.idle + held.load() == pool.workers.size();
        }
        EXPECT_FALSE(beyond.load());
        released = true;
      });
}

// runInOrder inside the items of another, on a pool smaller than the
// items, ends with every inner item taken in order (a thread that waits for
// its items runs them itself) and still on no more threads than the jobs.
TEST(RunInOrder, NestedInsideItemsOfAnotherNeitherWaitsForeverNorAddsThreads) {
  WorkPool pool(3);
  ThreadsSeen seen;
  std::vector<std::vector<std::size_t>> inner(6);
  runInOrder(
      pool, inner.size(), 3, inner.size(),
      [&](std::size_t i) {
        runInOrder(
            pool, 50, 3, 4, [&](std::size_t) { seen.note(); },
            [&, i](std::size_t k) { inner[i].push_back(k); });
      },
      [](std::size_t) {});
  for (const std::vector<std::size_t>& items : inner) {
    ASSERT_EQ(items.size(), 50u);
    for (std::size_t k = 0; k < items.size(); ++k) EXPECT_EQ(items[k], k);
  }
  EXPECT_LE(seen.ids.size(), 3u);
}

// When take() throws, the items stop within the window, those started end
// before the exception goes on, and the pool stays usable.
TEST(RunInOrder, AThrowingTakeStopsTheItemsAndTheExceptionGoesOn) {
  WorkPool pool(4);
  std::atomic<int> running{0};
  std::atomic<std::size_t> highest{0};
  EXPECT_THROW(runInOrder(
                   pool, 1000, 4, 4,
                   [&](std::size_t i) {
                     ++running;
                     highest = std::max(highest.load(), i);
                     --running;
                   },
                   [&](std::size_t i) {
                     if (i == 10) throw std::runtime_error("take 10");
                   }),
               std::runtime_error);
  EXPECT_EQ(running.load(), 0);
  EXPECT_LT(highest.load(), 10u + 4u);
  int ran = 0;
  runInOrder(
      pool, 5, 4, 5, [](std::size_t) {}, [&ran](std::size_t) { ++ran; });
  EXPECT_EQ(ran, 5);
}

TEST(TaskLine, TasksRunInTheOrderHandedOneAtATime) {
  for (unsigned jobs : {1u, 4u}) {
    WorkPool pool(jobs);
    TaskLine line(3);
    std::vector<int> ran;  // written by one task at a time
    std::atomic<int> atOnce{0};
    std::atomic<bool> overlapped{false};
    for (int k = 0; k < 100; ++k) {
      handTask(pool, line, [&, k] {
        if (++atOnce > 1) overlapped = true;
        ran.push_back(k);
        --atOnce;
      });
    }
    waitForLine(pool, line);
    ASSERT_EQ(ran.size(), 100u);
    for (int k = 0; k < 100; ++k) EXPECT_EQ(ran[k], k);
    EXPECT_FALSE(overlapped.load());
  }
}

// With `most` weight waiting behind a task that runs, handing one more
// waits until the line takes the next.
TEST(TaskLine, HandingWaitsWhileTheMostWait) {
  WorkPool pool(2);
  TaskLine line(1);
  std::atomic<bool> release{false};
  std::atomic<bool> started{false};
  handTask(pool, line, [&] {
    started = true;
    awaitFlag(release);
  });
  awaitFlag(started);
  handTask(pool, line, [] {});  // waits behind the running task: the line is full
  std::atomic<bool> handing{false};
  std::atomic<bool> handed{false};
  std::thread hander([&] {
    handing = true;
    handTask(pool, line, [] {});
    handed = true;
  });
  awaitFlag(handing);
  // The running task has not ended, so the line cannot have room.
  EXPECT_FALSE(handed.load());
  release = true;
  hander.join();
  EXPECT_TRUE(handed.load());
  waitForLine(pool, line);
}

// A task that waits for room in another line while no worker is free runs
// that line's tasks itself, and only those: here the one worker runs the
// task of line A, which fills line B; what waits before B's tasks is a task
// of line C that waits for A, which A's thread must not take up (it would
// wait for itself).
TEST(TaskLine, AWaitForRoomRunsOnlyTheLineWaitedFor) {
  WorkPool pool(2);
  TaskLine a(8);
  TaskLine b(1);
  TaskLine c(8);
  std::atomic<bool> cHanded{false};
  std::vector<int> ranOnB;  // written by one task of B at a time
  std::atomic<bool> aDone{false};
  handTask(pool, a, [&] {
    awaitFlag(cHanded);
    for (int k = 0; k < 5; ++k) handTask(pool, b, [&ranOnB, k] { ranOnB.push_back(k); });
    aDone = true;
  });
  std::atomic<bool> cRan{false};
  handTask(pool, c, [&] {
    waitForLine(pool, a);
    cRan = true;
  });
  cHanded = true;
  awaitFlag(aDone);  // the calling thread takes no task meanwhile
  waitForLine(pool, c);
  EXPECT_TRUE(cRan.load());
  waitForLine(pool, b);
  EXPECT_EQ(ranOnB, (std::vector<int>{0, 1, 2, 3, 4}));
}

// Ending the pool runs what was handed first.
TEST(TaskLine, EndingThePoolRunsEveryTaskHanded) {
  int ran = 0;
  TaskLine line(8);
  {
    WorkPool pool(3);
    for (int k = 0; k < 20; ++k) handTask(pool, line, [&ran] { ++ran; });
  }
  EXPECT_EQ(ran, 20);
}

}  // namespace
}  // namespace quorvale
