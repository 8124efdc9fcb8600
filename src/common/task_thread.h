// A thread of its own for work that must be done in order: the tasks
// handed to it run one after the other, in the order they were handed,
// while the thread that hands them goes on. What waits is bounded: handing
// a task waits while `most` tasks wait already. A task must not throw; it
// keeps its failure for its owner to decide.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvale {

struct TaskThread {
  explicit TaskThread(std::size_t most) : mostWaiting(most) {}
  // Ends the thread once every task handed has run.
  ~TaskThread();
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;

  std::size_t mostWaiting;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> tasks;
  bool running = false;  // a task is running
  bool ending = false;
  std::thread thread;
};

// Hands a task to the thread, which is started with the first one.
void handTask(TaskThread& worker, std::function<void()> task);

// Returns once every task handed so far has run.
void waitForTasks(TaskThread& worker);

}  // namespace quorvale
