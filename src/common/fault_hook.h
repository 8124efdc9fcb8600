// Fault injection for the whole-program tests: the operations of the file
// layer that change a file, counted, and one of them made to go wrong.
//
// The test-only environment variable QUORVALE_FAULT holds steps separated
// by ";": "N:kill" kills the process (SIGKILL) before the N-th operation,
// "N:fail" makes it fail as an I/O error, "N:stop" stops the process
// (SIGSTOP) before it, until it is continued, and "N:append:TARGET:SOURCE"
// appends the bytes of file SOURCE to file TARGET before it (a live board
// still writing: a kill at a later operation waits until the append is
// done, as it would for another process). "count" writes "file
// operations: N" to standard error when the process exits; "nosync"
// counts syncs without waiting for the disk
// (for tests that kill the process, which a sync does not change);
// "nolinks" makes every hard link fail with EPERM, as where the file system
// has none (traced as "refused-link"); "trace:PATH" appends a line
// "N KIND NAME [OTHER]" to PATH for every counted operation (KIND: create
// (an open that makes the file), create-unnamed (one that makes a file
// without a name, O_TMPFILE, in the directory NAME), open, write, sync,
// rename, unlink, link, truncate, attribute, chmod; NAME the file as given
// or, for an operation on an open file, as the kernel names it; OTHER the
// new name of a rename or link). Without the variable nothing is counted or
// changed.
#pragma once

#include <sys/types.h>

namespace quorvale {

// Counts one operation that changes a file and carries out what
// QUORVALE_FAULT asks for at it; true when the operation must fail.
bool faultAtFileOperation();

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

}  // namespace quorvale
