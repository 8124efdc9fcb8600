// A kernel lock (flock) on a directory, held as long as its descriptor is
// open: it never outlives the process that took it, and no file is made
// for it. A run holds it exclusively; readers of the board share it.
#pragma once

#include <sys/types.h>

#include <string>

namespace quorvale {

struct DirectoryLock {
  int fd = -1;              // holds the lock while open; -1 when not taken
  pid_t holder = 0;         // when not taken: the process that holds it (0: unknown)
  bool heldShared = false;  // when not taken: the holder shares it with other readers
};

// Tries to lock `directory` without waiting: exclusively, or when `shared`
// together with other shared holders. A directory that cannot be opened
// stops the run naming it.
DirectoryLock lockDirectory(const std::string& directory, bool shared = false);

// The process holding a flock on the file with this device and inode, as
// /proc/locks shows it; 0 when none is shown. `shared`, when given, is set
// to whether that lock is a shared one.
pid_t flockHolder(dev_t device, ino_t inode, bool* shared = nullptr);

}  // namespace quorvale
