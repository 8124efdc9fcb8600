#include "common/task_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvale {
namespace {

TEST(TaskThread, TasksRunInTheOrderHandedAndAreDoneWhenWaitedFor) {
  std::vector<int> ran;  // written by the task thread only
  TaskThread worker(3);
  for (int k = 0; k < 100; ++k) {
    handTask(worker, [&ran, k] { ran.push_back(k); });
  }
  waitForTasks(worker);
  ASSERT_EQ(ran.size(), 100u);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(ran[k], k);
  handTask(worker, [&ran] { ran.push_back(100); });
  waitForTasks(worker);
  EXPECT_EQ(ran.back(), 100);
}

// With `most` tasks waiting behind one that runs, handing one more waits
// until the thread takes the next.
TEST(TaskThread, HandingWaitsWhileTheMostTasksWait) {
  TaskThread worker(1);
  std::atomic<bool> release{false};
  std::atomic<bool> started{false};
  handTask(worker, [&] {
    started = true;
    while (!release.load()) std::this_thread::yield();
  });
  while (!started.load()) std::this_thread::yield();
  handTask(worker, [] {});  // waits behind the running task: the queue is full
  std::atomic<bool> handing{false};
  std::atomic<bool> handed{false};
  std::thread hander([&] {
    handing = true;
    handTask(worker, [] {});
    handed = true;
  });
  while (!handing.load()) std::this_thread::yield();
  // The running task has not ended, so the queue cannot have room.
  EXPECT_FALSE(handed.load());
  release = true;
  hander.join();
  EXPECT_TRUE(handed.load());
  waitForTasks(worker);
}

// Ending the thread runs what was handed first.
TEST(TaskThread, EndingRunsEveryTaskHanded) {
  int ran = 0;
  {
    TaskThread worker(8);
    for (int k = 0; k < 20; ++k) handTask(worker, [&ran] { ++ran; });
  }
  EXPECT_EQ(ran, 20);
}

}  // namespace
}  // namespace quorvale
