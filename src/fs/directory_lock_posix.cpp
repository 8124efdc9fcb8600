#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/failure.h"
#include "fs/directory_lock.h"

namespace quorvale {

pid_t flockHolder(dev_t device, ino_t inode, bool* shared) {
  // Lines such as "3: FLOCK  ADVISORY  WRITE 4711 fd:01:1234567 0 EOF"; a
  // process waiting for a lock has "->" before its type.
  std::ifstream locks("/proc/locks");
  std::string line;
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(device), minor(device),
                static_cast<unsigned long long>(inode));
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, type, mode, access, id;
    fields >> number >> type;
    if (type == "->") continue;
    fields >> mode >> access;
    long pid = 0;
    fields >> pid >> id;
    if (type == "FLOCK" && id == wanted && pid > 0) {
      if (shared != nullptr) *shared = access == "READ";
      return static_cast<pid_t>(pid);
    }
  }
  return 0;
}

DirectoryLock lockDirectory(const std::string& directory, bool shared) {
  DirectoryLock lock;
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    failFile(directory, std::string("cannot open the directory: ") + std::strerror(errno));
  if (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) {
    lock.file = host::File(fd);
    return lock;
  }
  int error = errno;
  struct stat info;
  if (error == EWOULDBLOCK && ::fstat(fd, &info) == 0) {
    // /proc/locks is read while other processes take and drop locks, and
    // such a read may pass over a line: it is read again before the holder
    // is called unknown.
    for (int reading = 0; reading < 3 && lock.holder == 0; ++reading) {
      lock.holder = flockHolder(info.st_dev, info.st_ino, &lock.heldShared);
    }
  }
  ::close(fd);
  if (error != EWOULDBLOCK) {
    failFile(directory, std::string("cannot lock the directory: ") + std::strerror(error));
  }
  return lock;
}

}  // namespace quorvale
