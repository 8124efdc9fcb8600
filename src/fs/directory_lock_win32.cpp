#include <windows.h>

#include <string>

#include "common/failure.h"
#include "fs/directory_lock.h"
#include "fs/host_file.h"
#include "fs/path_rules.h"

namespace quorvale {

namespace {

// The byte that is locked lies far past the end of the lock file (2^62):
// Windows' locks bar reading the bytes they cover, and the process id at
// the start stays readable.
constexpr DWORD kLockedByteHigh = 0x40000000;

OVERLAPPED lockedByte() {
  OVERLAPPED where{};
  where.OffsetHigh = kLockedByteHigh;
  return where;
}

bool tryLock(const host::File& file, bool shared) {
  OVERLAPPED where = lockedByte();
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK);
  return ::LockFileEx(file.native(), flags, 0, 1, 0, &where) != 0;
}

void unlock(const host::File& file) {
  OVERLAPPED where = lockedByte();
  ::UnlockFileEx(file.native(), 0, 1, 0, &where);
}

// The process id the last exclusive holder wrote, 0 when none can be read.
pid_t writtenHolder(const host::File& file) {
  char text[24] = {};
  std::int64_t n = host::readAt(file, 0, text, sizeof text - 1);
  pid_t pid = 0;
  for (std::int64_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    pid = static_cast<pid_t>(pid * 10 + (text[i] - '0'));
  }
  return pid;
}

}  // namespace

DirectoryLock lockDirectory(const std::string& directory, bool shared) {
  DirectoryLock lock;
  std::string path = joinPath(directory, kLockFileName, PathStyle::kWindows);
  std::u16string name = utf16FromUtf8(path);
  host::File file(::CreateFileW(reinterpret_cast<const wchar_t*>(name.c_str()),
                                GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
  if (!file.isOpen()) failFile(path, host::failureReason("cannot open the lock file"));
  if (tryLock(file, shared)) {
    if (!shared) {
      std::string pid = std::to_string(::GetCurrentProcessId()) + "\r\n";
      if (!host::resize(file, 0) || !host::writeAt(file, 0, pid.data(), pid.size())) {
        failFile(path, host::failureReason("cannot write the lock file"));
      }
    }
    lock.file = std::move(file);
    return lock;
  }
  if (::GetLastError() != ERROR_LOCK_VIOLATION) {
    failFile(path, host::failureReason("cannot lock the board"));
  }
  if (!shared && tryLock(file, true)) {
    // Readers hold it, together.
    unlock(file);
    lock.heldShared = true;
  } else {
    lock.holder = writtenHolder(file);
  }
  return lock;
}

}  // namespace quorvale
