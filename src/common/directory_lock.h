// An exclusive kernel lock (flock) on a directory, held as long as its
// descriptor is open: it never outlives the process that took it, and no
// file is made for it.
#pragma once

#include <sys/types.h>

#include <string>

namespace quorvale {

struct DirectoryLock {
  int fd = -1;       // holds the lock while open; -1 when not taken
  pid_t holder = 0;  // when not taken: the process that holds it (0: unknown)
};

// Tries to lock `directory` without waiting. A directory that cannot be
// opened stops the run naming it.
DirectoryLock lockDirectory(const std::string& directory);

// The process holding a flock on the file with this device and inode, as
// /proc/locks shows it; 0 when none is shown.
pid_t flockHolder(dev_t device, ino_t inode);

}  // namespace quorvale
