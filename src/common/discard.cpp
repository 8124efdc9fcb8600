/*
 * Unlinks files on one background thread that is started on demand, or directly when there is only
 * one job. Paths travel through a queue guarded by the mutex, and finishDiscards() waits for the
 * queue to drain and joins the thread.
 */
#include "common/discard.h"

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "common/parallel.h"

namespace quorvale {

namespace {

struct Discards {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::string> paths;
  bool finishing = false;
  std::thread deleter;
};

// Never destroyed: a run that ends by exit() leaves the thread to the
// operating system.
Discards& discards() {
  static Discards* d = new Discards;
  return *d;
}

void deleteHanded(Discards& d) {
  std::unique_lock<std::mutex> hold(d.mutex);
  while (true) {
    d.wake.wait(hold, [&d] { return d.finishing || !d.paths.empty(); });
    // Finishing alone does not end the thread: it returns only once the queue is empty too.
    if (d.paths.empty()) return;
    std::string path = std::move(d.paths.front());
    d.paths.pop_front();
    // Released during the unlink so that discardFile() can queue more paths meanwhile.
    hold.unlock();
    (void)::unlink(path.c_str());
    hold.lock();
  }
}

}  // namespace

void discardFile(std::string path) {
  if (parallelJobs() <= 1) {
    (void)::unlink(path.c_str());
    return;
  }
  Discards& d = discards();
  std::lock_guard<std::mutex> hold(d.mutex);
  d.paths.push_back(std::move(path));
  // After a join the thread is no longer joinable, so a later call starts a new one.
  if (!d.deleter.joinable()) d.deleter = std::thread(deleteHanded, std::ref(d));
  d.wake.notify_one();
}

void finishDiscards() {
  Discards& d = discards();
  {
    std::lock_guard<std::mutex> hold(d.mutex);
    if (!d.deleter.joinable()) return;
    d.finishing = true;
  }
  d.wake.notify_one();
  d.deleter.join();
  std::lock_guard<std::mutex> hold(d.mutex);
  // Left set, it would make the next thread return whenever its queue ran empty.
  d.finishing = false;
}

}  // namespace quorvale
