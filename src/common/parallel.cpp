#include "common/parallel.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>

namespace quorvale {

namespace {

// Wakes the threads waiting for a change of items or lines, if any; with
// the pool's mutex held.
void tellWaiting(WorkPool& pool) {
  if (pool.waiting > 0) pool.changed.notify_all();
}

void waitForChange(WorkPool& pool, std::unique_lock<std::mutex>& lock) {
  ++pool.waiting;
  pool.changed.wait(lock);
  --pool.waiting;
}

// Takes the waiting task at `at` and runs it; the lock is held again after.
void runOneTask(WorkPool& pool, std::unique_lock<std::mutex>& lock,
                std::deque<std::pair<std::function<void()>, TaskLine*>>::iterator at) {
  std::function<void()> task = std::move(at->first);
  if (at->second != nullptr) --pool.linesWaiting;
  pool.tasks.erase(at);
  lock.unlock();
  task();
  lock.lock();
}

void workerLoop(WorkPool& pool) {
  std::unique_lock<std::mutex> lock(pool.mutex);
  while (true) {
    ++pool.idle;
    pool.taskReady.wait(lock, [&pool] { return pool.ending || !pool.tasks.empty(); });
    --pool.idle;
    if (pool.tasks.empty()) return;
    runOneTask(pool, lock, pool.tasks.begin());
  }
}

// Gives a task to the pool, with its mutex held; without workers it runs
// at once (the lock is let go meanwhile).
void submit(WorkPool& pool, std::unique_lock<std::mutex>& lock, std::function<void()> task,
            TaskLine* line) {
  if (pool.workers.empty()) {
    lock.unlock();
    task();
    lock.lock();
    return;
  }
  if (line != nullptr) {
    auto at = pool.tasks.begin() + static_cast<std::ptrdiff_t>(pool.linesWaiting);
    pool.tasks.emplace(at, std::move(task), line);
    ++pool.linesWaiting;
  } else {
    pool.tasks.emplace_back(std::move(task), nullptr);
  }
  pool.taskReady.notify_one();
}

// Runs the line's tasks until it has none; started once per busy spell.
void runLine(WorkPool& pool, TaskLine& line) {
  std::unique_lock<std::mutex> lock(pool.mutex);
  while (!line.tasks.empty()) {
    auto [task, weight] = std::move(line.tasks.front());
    line.tasks.pop_front();
    line.waiting -= weight;
    tellWaiting(pool);
    lock.unlock();
    task();
    lock.lock();
  }
  line.running = false;
  tellWaiting(pool);
}

// Waits until `ready()` holds, running the tasks of `line` that no worker
// has taken meanwhile.
template <typename Ready>
void waitForRoom(WorkPool& pool, std::unique_lock<std::mutex>& lock, TaskLine& line,
                 Ready&& ready) {
  while (!ready()) {
    auto own = std::find_if(pool.tasks.begin(), pool.tasks.end(),
                            [&line](const auto& task) { return task.second == &line; });
    if (own != pool.tasks.end()) {
      runOneTask(pool, lock, own);
      continue;
    }
    waitForChange(pool, lock);
  }
}

// The items of one runInOrder, shared with the helper tasks it hands to
// the pool: a helper that starts after the items are all taken finds
// nothing to do and never touches the work, which may be gone by then.
struct Items {
  std::size_t count = 0;
  std::size_t window = 1;
  const std::function<void(std::size_t)>* work = nullptr;
  std::vector<char> done;
  std::size_t next = 0;     // the next item to start
  std::size_t taken = 0;    // items taken so far
  std::size_t running = 0;  // items started and not done
  std::size_t helpers = 0;  // helper tasks handed and not ended
  bool stop = false;
};

bool canStart(const Items& items) {
  return !items.stop && items.next < items.count && items.next < items.taken + items.window;
}

// Runs the next item, with the pool's mutex held (let go meanwhile).
void runNextItem(WorkPool& pool, std::unique_lock<std::mutex>& lock, Items& items) {
  std::size_t item = items.next++;
  ++items.running;
  lock.unlock();
  (*items.work)(item);
  lock.lock();
  items.done[item] = 1;
  --items.running;
  tellWaiting(pool);
}

// A helper task: runs items while there are items to start and no line
// waits for a thread; when one does, the helper gives its thread up and
// waits at the end of the pool's tasks.
void helpWith(WorkPool& pool, const std::shared_ptr<Items>& items) {
  std::unique_lock<std::mutex> lock(pool.mutex);
  while (canStart(*items)) {
    if (pool.linesWaiting > 0) {
      submit(
          pool, lock, [&pool, items] { helpWith(pool, items); }, nullptr);
      return;
    }
    runNextItem(pool, lock, *items);
  }
  --items->helpers;
  tellWaiting(pool);
}

// Hands helper tasks to the pool until `wanted` are out or no item can
// start.
void handHelpers(WorkPool& pool, std::unique_lock<std::mutex>& lock,
                 const std::shared_ptr<Items>& items, std::size_t wanted) {
  while (items->helpers < wanted && items->next + items->helpers < items->count &&
         canStart(*items)) {
    ++items->helpers;
    submit(
        pool, lock, [&pool, items] { helpWith(pool, items); }, nullptr);
  }
}

}  // namespace

unsigned runJobs(unsigned requested) {
  return requested != 0 ? requested : availableCpus();
}

WorkPool::WorkPool(unsigned jobsAsked) {
  unsigned wanted = std::max(jobsAsked, 1u);
  workers.reserve(wanted - 1);
  for (unsigned k = 1; k < wanted; ++k) {
    try {
      workers.emplace_back(workerLoop, std::ref(*this));
    } catch (const std::system_error&) {
      break;  // no thread to be had: the pool does with those it has
    }
  }
  jobs = static_cast<unsigned>(workers.size()) + 1;
}

WorkPool::~WorkPool() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    ending = true;
  }
  taskReady.notify_all();
  for (std::thread& worker : workers) worker.join();
}

void handTask(WorkPool& pool, TaskLine& line, std::function<void()> task, std::size_t weight) {
  std::unique_lock<std::mutex> lock(pool.mutex);
  waitForRoom(pool, lock, line,
              [&line, weight] { return line.tasks.empty() || line.waiting + weight <= line.most; });
  line.tasks.emplace_back(std::move(task), weight);
  line.waiting += weight;
  if (line.running) return;
  line.running = true;
  submit(
      pool, lock, [&pool, &line] { runLine(pool, line); }, &line);
}

void waitForLine(WorkPool& pool, TaskLine& line) {
  std::unique_lock<std::mutex> lock(pool.mutex);
  waitForRoom(pool, lock, line, [&line] { return !line.running && line.tasks.empty(); });
}

void runInOrder(WorkPool& pool, std::size_t count, unsigned jobs, std::size_t window,
                const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& take) {
  jobs = std::min(jobs, pool.jobs);
  if (jobs <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      work(i);
      take(i);
    }
    return;
  }
  auto items = std::make_shared<Items>();
  items->count = count;
  items->window = std::max<std::size_t>(window, 1);
  items->work = &work;
  items->done.assign(count, 0);
  std::size_t wanted = jobs - 1;  // the caller is one of the jobs
  std::unique_lock<std::mutex> lock(pool.mutex);
  std::exception_ptr failure;
  try {
    for (std::size_t i = 0; i < count; ++i) {
      handHelpers(pool, lock, items, wanted);
      while (!items->done[i]) {
        // An item that no thread has started, while no worker is free to
        // start it, is run here rather than waited for.
        if (canStart(*items) && pool.idle == 0) {
          runNextItem(pool, lock, *items);
        } else {
          waitForChange(pool, lock);
        }
      }
      lock.unlock();
      take(i);
      lock.lock();
      items->taken = i + 1;
    }
  } catch (...) {
    failure = std::current_exception();
    if (!lock.owns_lock()) lock.lock();
  }
  items->stop = true;
  while (items->running != 0) waitForChange(pool, lock);
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quorvale
