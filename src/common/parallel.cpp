/*
 * Finds how many jobs a run may use and spreads numbered items over helper threads. In
 * runInOrder() helpers draw item numbers under one mutex and mark them done, while the calling
 * thread waits for each item in turn and takes it. Taking an item moves the window on, which lets
 * a helper start another.
 */
#include "common/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvale {

namespace {

std::atomic<unsigned> jobsOfRun{1};

}  // namespace

unsigned availableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // When the CPU set cannot be read, the work falls back to one job.
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

unsigned runJobs(unsigned requested) {
  return requested != 0 ? requested : availableCpus();
}

unsigned parallelJobs() {
  return jobsOfRun.load(std::memory_order_relaxed);
}

void setParallelJobs(unsigned jobs) {
  jobsOfRun.store(jobs == 0 ? 1 : jobs, std::memory_order_relaxed);
}

void runInOrder(std::size_t count, unsigned jobs, std::size_t window,
                const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& take) {
  if (jobs <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      work(i);
      take(i);
    }
    return;
  }
  // With a window of 0 no helper could ever start an item, and the calling thread would wait for
  // good.
  window = std::max<std::size_t>(window, 1);
  std::mutex mutex;
  std::condition_variable roomMade;  // helpers wait for it
  std::condition_variable itemDone;  // the calling thread waits for it
  std::vector<char> done(count, 0);
  std::size_t next = 0;   // the next item to hand out
  std::size_t taken = 0;  // items taken so far
  bool stop = false;

  auto helper = [&] {
    while (true) {
      std::size_t item;
      {
        std::unique_lock<std::mutex> lock(mutex);
        // With a window of 2 and nothing taken, items 0 and 1 are handed out; item 2 waits until
        // item 0 is taken.
        roomMade.wait(lock, [&] { return stop || next >= count || next < taken + window; });
        if (stop || next >= count) return;
        item = next++;
      }
      // Runs without the lock, or the items would be worked one at a time.
      work(item);
      {
        std::lock_guard<std::mutex> lock(mutex);
        done[item] = 1;
      }
      itemDone.notify_one();
    }
  };
  std::size_t helpers = std::min<std::size_t>(jobs, count);
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(helper);

  std::exception_ptr failure;
  try {
    for (std::size_t i = 0; i < count; ++i) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        itemDone.wait(lock, [&] { return done[i] != 0; });
      }
      take(i);
      {
        std::lock_guard<std::mutex> lock(mutex);
        taken = i + 1;
      }
      // One item taken makes room for one more, so one helper is woken.
      roomMade.notify_one();
    }
  } catch (...) {
    // Kept until the helpers are joined: they use this function's locals, and destroying a
    // joinable std::thread ends the program.
    failure = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Set under the mutex, so a helper about to wait cannot miss it.
    stop = true;
  }
  roomMade.notify_all();
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quorvale
