#include "fs/fault_hook.h"

// The POSIX part of the hook: its system calls of the file layer, and the
// kill and stop of the process. Only a build with the hook has anything here.
#if QUORVALE_FAULT_HOOK

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "fs/fault_plan.h"

namespace quorvale {

namespace fault_plan {

namespace {

// The name an open file descriptor stands for, as the kernel gives it; for
// a file made without a name (O_TMPFILE) and linked in later, which the
// kernel still calls "#INODE (deleted)", the entry of its directory that
// is that file.
std::string nameOf(int fd) {
  char name[4096];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(link.c_str(), name, sizeof name);
  if (n <= 0) return "fd" + std::to_string(fd);
  std::string path(name, static_cast<std::size_t>(n));
  struct stat file;
  std::size_t slash = path.rfind('/');
  if (!path.ends_with(" (deleted)") || slash == std::string::npos || ::fstat(fd, &file) != 0) {
    return path;
  }
  std::string directory = path.substr(0, slash);
  DIR* entries = ::opendir(directory.c_str());
  if (entries == nullptr) return path;
  while (const dirent* entry = ::readdir(entries)) {
    std::string candidate = directory + "/" + entry->d_name;
    struct stat info;
    if (::lstat(candidate.c_str(), &info) == 0 && info.st_ino == file.st_ino &&
        info.st_dev == file.st_dev) {
      path = candidate;
      break;
    }
  }
  ::closedir(entries);
  return path;
}

// An open that may create the file is traced as "create" when it does; one
// that makes a file without a name in a directory (O_TMPFILE), as
// "create-unnamed" with the directory.
bool faultAtOpen(const char* path, int flags) {
  if (!active()) return false;
  if ((flags & O_TMPFILE) == O_TMPFILE) return faultAt("create-unnamed", path);
  bool creates = tracing() && (flags & O_CREAT) != 0 && ::access(path, F_OK) != 0;
  return faultAt(creates ? "create" : "open", path);
}

bool faultAtFd(const char* kind, int fd) {
  if (!active()) return false;
  return faultAt(kind, tracing() ? nameOf(fd).c_str() : "");
}

}  // namespace

void killProcess() {
  std::raise(SIGKILL);
}

void stopProcess() {
  std::raise(SIGSTOP);
}

}  // namespace fault_plan

using fault_plan::faultAt;
using fault_plan::faultAtFd;
using fault_plan::faultAtOpen;

int faultyOpen(const char* path, int flags, mode_t mode) {
  return faultAtOpen(path, flags) ? -1 : ::open(path, flags, mode);
}

ssize_t faultyWrite(int fd, const void* data, size_t size) {
  return faultAtFd("write", fd) ? -1 : ::write(fd, data, size);
}

ssize_t faultyWriteAt(int fd, const void* data, size_t size, off_t offset) {
  return faultAtFd("write", fd) ? -1 : ::pwrite(fd, data, size, offset);
}

ssize_t faultyCopyRange(int fromFd, off_t* from, int toFd, size_t size) {
  return faultAtFd("write", toFd) ? -1 : ::copy_file_range(fromFd, from, toFd, nullptr, size, 0);
}

int faultySync(int fd) {
  if (faultAtFd("sync", fd)) return -1;
  return fault_plan::noSync() ? 0 : ::fsync(fd);
}

int faultyRename(const char* from, const char* to) {
  return faultAt("rename", from, to) ? -1 : ::rename(from, to);
}

int faultyUnlink(const char* path) {
  return faultAt("unlink", path) ? -1 : ::unlink(path);
}

int faultyLink(const char* from, const char* to) {
  if (fault_plan::noLinks()) {
    if (!faultAt("refused-link", from, to)) errno = EPERM;
    return -1;
  }
  return faultAt("link", from, to) ? -1 : ::link(from, to);
}

int faultyTruncate(int fd, off_t length) {
  return faultAtFd("truncate", fd) ? -1 : ::ftruncate(fd, length);
}

int faultySetAttribute(const char* path, const char* name, const void* value, size_t size) {
  return faultAt("attribute", path) ? -1 : ::setxattr(path, name, value, size, 0);
}

int faultyChmod(const char* path, mode_t mode) {
  return faultAt("chmod", path) ? -1 : ::chmod(path, mode);
}

}  // namespace quorvale

#endif  // QUORVALE_FAULT_HOOK
