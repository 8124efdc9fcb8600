/*
 * Runs handed tasks one at a time on a thread started by the first handTask. One mutex guards the
 * queue and flags. One condition variable serves the worker, handers waiting for room and
 * waitForTasks, so changes notify all.
 */
#include "common/task_thread.h"

#include <system_error>
#include <utility>

namespace quorvale {

namespace {

void runTasks(TaskThread& worker) {
  std::unique_lock<std::mutex> hold(worker.mutex);
  while (true) {
    worker.changed.wait(hold, [&worker] { return worker.ending || !worker.tasks.empty(); });
    if (worker.tasks.empty()) return;
    std::function<void()> task = std::move(worker.tasks.front());
    worker.tasks.pop_front();
    worker.running = true;
    worker.changed.notify_all();
    hold.unlock();
    task();
    hold.lock();
    worker.running = false;
    worker.changed.notify_all();
  }
}

}  // namespace

TaskThread::~TaskThread() {
  {
    std::lock_guard<std::mutex> hold(mutex);
    ending = true;
    changed.notify_all();
  }
  // Joined after the lock is released, as the worker needs the mutex to finish.
  if (thread.joinable()) thread.join();
}

void handTask(TaskThread& worker, std::function<void()> task) {
  std::unique_lock<std::mutex> hold(worker.mutex);
  if (!worker.thread.joinable()) {
    try {
      worker.thread = std::thread(runTasks, std::ref(worker));
    } catch (const std::system_error&) {
      // No thread to be had: the task runs here, as the ones before it did.
      hold.unlock();
      task();
      return;
    }
  }
  // With mostWaiting 0 this would never hold, so it must be at least 1.
  worker.changed.wait(hold, [&worker] { return worker.tasks.size() < worker.mostWaiting; });
  worker.tasks.push_back(std::move(task));
  worker.changed.notify_all();
}

void waitForTasks(TaskThread& worker) {
  std::unique_lock<std::mutex> hold(worker.mutex);
  // A running task has already left the queue, so an empty queue alone is not enough.
  worker.changed.wait(hold, [&worker] { return worker.tasks.empty() && !worker.running; });
}

}  // namespace quorvale
