// Work spread over threads, results taken in order.
//
// The program runs its independent work side by side on a number of jobs:
// by default the CPUs the process may run on. The work is handed out in
// order and its results are taken in the same order on the calling thread,
// so whatever the results put out comes out as one thread would put it out.
// With one job everything runs on the calling thread, one item after the
// other.
#pragma once

#include <cstddef>
#include <functional>

namespace quorvale {

// The CPUs the process may run on (sched_getaffinity), at least 1.
unsigned availableCpus();

// The jobs of this run: `requested` when it is not 0, else availableCpus().
unsigned runJobs(unsigned requested);

// The jobs set for the run (1 until setParallelJobs() is called).
unsigned parallelJobs();
void setParallelJobs(unsigned jobs);

// Runs work(i) for every i from 0 to count - 1 and take(i) for each i in
// increasing order on the calling thread, as soon as work(i) has finished.
// With `jobs` above 1 the work runs on that many helper threads, at most
// `window` items ahead of the last one taken (so that what the items hold
// stays bounded); with 1 job, work(i) and take(i) alternate on the calling
// thread. work() must not throw (it keeps its failure for take() to decide);
// when take() throws, the helpers stop after their current item and the
// exception goes on once they have ended.
void runInOrder(std::size_t count, unsigned jobs, std::size_t window,
                const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& take);

}  // namespace quorvale
