// Deleting files that nothing reads any more, beside the run's other work.
//
// Deleting a large file whose pages are still cached keeps the kernel busy
// for a while (it frees every page). A file renamed out of the way and
// handed to discardFile() is deleted by a task of the run's pool while the
// caller goes on; with one job it is deleted at once. A file that cannot be
// deleted stays, and the next run removes it with the other leftovers.
#pragma once

#include <string>

namespace quorvale {

// Deletes the file at `path`, which nothing opens again, soon.
void discardFile(std::string path);

// Returns once every file handed to discardFile() is deleted.
void finishDiscards();

}  // namespace quorvale
