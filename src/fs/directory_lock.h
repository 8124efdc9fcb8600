// The board's lock, held as long as its file is open: it never outlives the
// process that took it. A run holds it exclusively; readers of the board
// share it.
//
// On POSIX systems it is a kernel lock (flock) on the directory itself, and
// no file is made for it. Windows cannot lock a directory: there it is a
// lock (LockFileEx) on the hidden file QUORVALE.LCK in the directory, which
// holds the process id of the last run that held it alone; a file left by a
// process that ended is no lock.
#pragma once

#include <sys/types.h>

#include <string>

#include "fs/host_file.h"

namespace quorvale {

// The lock file on Windows.
constexpr const char* kLockFileName = "QUORVALE.LCK";

struct DirectoryLock {
  host::File file;          // holds the lock while open; not open when not taken
  pid_t holder = 0;         // when not taken: the process that holds it (0: unknown)
  bool heldShared = false;  // when not taken: the holder shares it with other readers

  bool taken() const { return file.isOpen(); }
};

// Tries to lock `directory` without waiting: exclusively, or when `shared`
// together with other shared holders. A directory that cannot be opened
// stops the run naming it.
DirectoryLock lockDirectory(const std::string& directory, bool shared = false);

#ifndef _WIN32
// The process holding a flock on the file with this device and inode, as
// /proc/locks shows it; 0 when none is shown. `shared`, when given, is set
// to whether that lock is a shared one.
pid_t flockHolder(dev_t device, ino_t inode, bool* shared = nullptr);
#endif

}  // namespace quorvale
