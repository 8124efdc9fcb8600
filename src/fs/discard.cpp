#include "fs/discard.h"

#include <unistd.h>

#include "common/parallel.h"

namespace quorvale {

namespace {

// The deletes handed, one after the other on the run's pool; never
// destroyed, so that a run that ends by exit() does not wait for them.
TaskLine& deletes() {
  static TaskLine* line = new TaskLine(std::size_t{1} << 10);
  return *line;
}

}  // namespace

void discardFile(std::string path) {
  WorkPool& pool = runPool();
  if (pool.jobs <= 1) {
    (void)::unlink(path.c_str());
    return;
  }
  handTask(pool, deletes(), [path = std::move(path)] { (void)::unlink(path.c_str()); });
}

void finishDiscards() {
  waitForLine(runPool(), deletes());
}

}  // namespace quorvale
