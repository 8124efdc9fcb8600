// The run's one pool of threads, and the patterns of work on it.
//
// A run does its work on `jobs` threads at most: the thread that made the
// pool and jobs - 1 workers, started with the pool and ended with it. No
// other thread does the run's work. Work is given to the pool in two
// shapes, both of which the pool's workers and any thread waiting on them
// run:
//   - runInOrder(): items worked side by side and taken in their order on
//     the calling thread;
//   - a TaskLine: tasks that run one after the other, in the order handed,
//     while the thread that hands them goes on.
// A thread that waits for its own items runs them itself when no worker
// has taken them, and a thread that waits for a line (for room in it, or
// for its end) runs that line's tasks itself when no worker has taken
// them; so work handed inside other work (a runInOrder inside an item of
// another, a line that hands to another line) never waits for a thread
// that is not coming, and never starts threads of its own. A waiting
// thread runs nothing but what it waits for, so a task that waits can
// never end up waiting for itself further down its own stack. With one job the pool has no
// workers and everything runs on the calling thread, in the order handed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quorvale {

// The CPUs the process may run on (sched_getaffinity), at least 1.
unsigned availableCpus();

// The jobs of this run: `requested` when it is not 0, else availableCpus().
unsigned runJobs(unsigned requested);

struct TaskLine;

struct WorkPool {
  // A pool of `jobs` threads: the caller's and jobs - 1 workers (fewer when
  // the system gives no more).
  explicit WorkPool(unsigned jobs);
  // Runs every task handed, then ends the workers.
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  unsigned jobs = 1;                  // the caller's thread and the workers
  std::mutex mutex;                   // guards the pool, its lines and the items of runInOrder
  std::condition_variable taskReady;  // the idle workers wait for it
  std::condition_variable changed;    // the threads waiting for items or lines wait for it
  unsigned waiting = 0;               // threads waiting for `changed`
  // Waiting for a thread, each with the line whose tasks it runs (nullptr:
  // the helper of a runInOrder). The lines' tasks come first: what the
  // items hand on to lines is taken as it comes, and the items go on
  // when the lines have a thread.
  std::deque<std::pair<std::function<void()>, TaskLine*>> tasks;
  std::size_t linesWaiting = 0;  // of `tasks`, those of lines (at the front)
  bool ending = false;
  unsigned idle = 0;  // workers waiting for a task
  std::vector<std::thread> workers;
};

// Work handed one task after the other: the tasks run in the order handed,
// never two at once, on whichever thread of the pool is free. What waits
// is bounded: handing a task of weight w waits while the weights waiting
// would go over `most` (one task of any weight always may wait). A task
// must not throw; it keeps its failure for its owner to decide. The state
// is the pool's (guarded by its mutex).
struct TaskLine {
  explicit TaskLine(std::size_t mostWeight) : most(mostWeight) {}
  TaskLine(const TaskLine&) = delete;
  TaskLine& operator=(const TaskLine&) = delete;

  std::size_t most;
  std::size_t waiting = 0;  // weight of the tasks waiting
  std::deque<std::pair<std::function<void()>, std::size_t>> tasks;
  bool running = false;  // a thread is running the line's tasks
};

// Hands a task to the line, waiting (and running the line's tasks) while
// the line is full. With one job the task runs at once.
void handTask(WorkPool& pool, TaskLine& line, std::function<void()> task, std::size_t weight = 1);

// Returns once every task handed to the line so far has run; runs the
// line's tasks meanwhile when no worker has taken them.
void waitForLine(WorkPool& pool, TaskLine& line);

// Runs work(i) for every i from 0 to count - 1 and take(i) for each i in
// increasing order on the calling thread, as soon as work(i) has finished.
// With `jobs` above 1 (at most the pool's) the work is spread over that
// many threads of the pool, the caller's among them, at most `window`
// items ahead of the last one taken (so that what the items hold stays
// bounded); with 1 job, work(i) and take(i) alternate on the calling
// thread. work() must not throw (it keeps its failure for take() to
// decide); when take() throws, no item starts any more and the exception
// goes on once the items started have ended.
void runInOrder(WorkPool& pool, std::size_t count, unsigned jobs, std::size_t window,
                const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& take);

}  // namespace quorvale
