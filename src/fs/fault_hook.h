// Fault injection for the whole-program tests: the operations of the file
// layer that change a file, counted, and one of them made to go wrong.
//
// The hook is compiled only into a build with the CMake option
// QUORVALE_FAULT_HOOK, which every test build turns on (the whole-program
// tests run the program with it); the release and installed program has
// none, and its faulty*() calls are the plain system calls.
//
// With the hook, the environment variable QUORVALE_FAULT holds steps
// separated by ";": "N:kill" kills the process (SIGKILL) before the N-th
// operation, "N:fail" makes it fail as an I/O error, "N:stop" stops the
// process (SIGSTOP) before it, until it is continued, and
// "N:append:TARGET:SOURCE" appends the bytes of file SOURCE to file TARGET
// before it (a live board still writing: a kill at a later operation waits
// until the append is done, as it would for another process). "count"
// writes "file operations: N" to standard error when the process exits;
// "nosync" counts syncs without waiting for the disk (for tests that kill
// the process, which a sync does not change); "nolinks" makes every hard
// link fail with EPERM, as where the file system has none (traced as
// "refused-link"); "trace:PATH" appends a line "N KIND NAME [OTHER]" to
// PATH for every counted operation (KIND: create (an open that makes the
// file), create-unnamed (one that makes a file without a name, O_TMPFILE,
// in the directory NAME), open, write, sync, rename, unlink, link,
// truncate, attribute, chmod; NAME the file as given or, for an operation
// on an open file, as the kernel names it; OTHER the new name of a rename
// or link). Without the variable nothing is counted or changed.
//
// The operations of the host interface (fs/host_file.h) are counted by
// faultyRemove() and faultyReplace() on every system; the POSIX calls
// beside them exist only on POSIX systems.
#pragma once

#include <sys/types.h>

#include <string>

#include "fs/fault_hook_build.h"
#include "fs/host_file.h"

#if !QUORVALE_FAULT_HOOK && !defined(_WIN32)
// The system calls that stand for the hook's operations (the hook itself
// needs none of them here, so that its declarations build on every system).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace quorvale {

#if QUORVALE_FAULT_HOOK

// Counts one operation that changes a file and carries out what
// QUORVALE_FAULT asks for at it; true when the operation must fail.
bool faultAtFileOperation();

// host::removeFile() and host::replaceByRename(), counted as "unlink" and
// "rename"; a failed one leaves an I/O error (host::setIoError()) and
// returns false.
bool faultyRemove(const std::string& path);
bool faultyReplace(const std::string& from, const std::string& to);

#ifndef _WIN32
// The system calls of the file layer that change files, each counted by
// faultAtFileOperation(); a failed one sets errno to EIO and returns -1.
int faultyOpen(const char* path, int flags, mode_t mode);
ssize_t faultyWrite(int fd, const void* data, size_t size);
ssize_t faultyWriteAt(int fd, const void* data, size_t size, off_t offset);  // pwrite
ssize_t faultyCopyRange(int fromFd, off_t* from, int toFd, size_t size);     // copy_file_range
int faultySync(int fd);
int faultyRename(const char* from, const char* to);
int faultyUnlink(const char* path);
int faultyLink(const char* from, const char* to);
int faultyTruncate(int fd, off_t length);
int faultySetAttribute(const char* path, const char* name, const void* value, size_t size);
int faultyChmod(const char* path, mode_t mode);
#endif

#else

// Without the hook: no operation is counted or made to fail, and the
// system calls are themselves.
inline bool faultAtFileOperation() {
  return false;
}
inline bool faultyRemove(const std::string& path) {
  return host::removeFile(path);
}
inline bool faultyReplace(const std::string& from, const std::string& to) {
  return host::replaceByRename(from, to);
}
#ifndef _WIN32
inline int faultyOpen(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
inline ssize_t faultyWrite(int fd, const void* data, size_t size) {
  return ::write(fd, data, size);
}
inline ssize_t faultyWriteAt(int fd, const void* data, size_t size, off_t offset) {
  return ::pwrite(fd, data, size, offset);
}
inline ssize_t faultyCopyRange(int fromFd, off_t* from, int toFd, size_t size) {
  return ::copy_file_range(fromFd, from, toFd, nullptr, size, 0);
}
inline int faultySync(int fd) {
  return ::fsync(fd);
}
inline int faultyRename(const char* from, const char* to) {
  return ::rename(from, to);
}
inline int faultyUnlink(const char* path) {
  return ::unlink(path);
}
inline int faultyLink(const char* from, const char* to) {
  return ::link(from, to);
}
inline int faultyTruncate(int fd, off_t length) {
  return ::ftruncate(fd, length);
}
inline int faultySetAttribute(const char* path, const char* name, const void* value, size_t size) {
  return ::setxattr(path, name, value, size, 0);
}
inline int faultyChmod(const char* path, mode_t mode) {
  return ::chmod(path, mode);
}
#endif

#endif

}  // namespace quorvale
