// The system's file calls, behind one interface with two implementations:
// host_file_posix.cpp (the POSIX calls) and host_file_win32.cpp (the
// wide-character Win32 calls, each path converted from UTF-8 where it is
// handed to Windows). The rest of the file layer decides what to read and
// write; this part only does it.
//
// Every call that can fail returns false (or an empty value) and leaves the
// reason for lastErrorText() on the calling thread. On Windows a file is
// opened sharing reading, writing and deletion, so that a file one part of
// the program holds open can still be renamed over or deleted by another,
// as on POSIX systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvale::host {

#ifdef _WIN32
using NativeFile = void*;  // a HANDLE
inline const NativeFile kNoFile = reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
#else
using NativeFile = int;  // a file descriptor
inline constexpr NativeFile kNoFile = -1;
#endif

// An open file, closed when it goes.
class File {
 public:
  File() = default;
  explicit File(NativeFile native) : native_(native) {}
  File(File&& other) noexcept : native_(other.native_) { other.native_ = kNoFile; }
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      close();
      native_ = other.native_;
      other.native_ = kNoFile;
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { close(); }

  bool isOpen() const { return native_ != kNoFile; }
  NativeFile native() const { return native_; }
  void close();

 private:
  NativeFile native_ = kNoFile;
};

// Why the last failed call of this interface on this thread failed, as
// the system says it ("No such file or directory").
std::string lastErrorText();

// Whether that failure was a missing file or directory.
bool lastErrorWasMissing();

// Whether it was a missing entry alone (ENOENT), not also a path through
// something that is no directory (ENOTDIR); on Windows as
// lastErrorWasMissing().
bool lastErrorWasNoEntry();

// Makes the last error of this thread a missing entry (ENOENT;
// ERROR_FILE_NOT_FOUND on Windows).
void setNoEntryError();

// "what: " and lastErrorText(), the reason of a failed call of this
// interface as a failure message gives it.
std::string failureReason(const char* what);

// Makes the last error of this thread an I/O error (EIO; ERROR_IO_DEVICE on
// Windows), as a disk that fails an operation would leave it.
void setIoError();

// Opens an existing regular file for reading; what is not a regular file
// (a directory, a FIFO, a device) is never waited for and not opened.
File openForReading(const std::string& path);

// How openForWriting() treats the file that is there.
enum class Create {
  kExisting,   // it must exist; its content stays
  kIfMissing,  // created empty when missing; its content stays
  kEmpty,      // created when missing, else cut to nothing
  kNew,        // it must not exist yet
};

// Opens a file for reading and writing; a new file gets `mode` (POSIX
// permission bits, less the umask; Windows ignores them).
File openForWriting(const std::string& path, Create create, unsigned mode = 0644);

// Opens a file for appending: every write goes to its end as the file then
// stands, whatever other writers have added (O_APPEND, FILE_APPEND_DATA).
// A missing file is created (`mode` as for openForWriting()) when
// `createIfMissing`, else the open fails.
File openForAppending(const std::string& path, bool createIfMissing, unsigned mode = 0644);

// Writes all `size` bytes at the end of a file opened by
// openForAppending(), in one call of the system where it takes them all.
bool append(const File& file, const char* data, std::size_t size);

// Reads up to `size` bytes at `offset`: how many were read (0 at the end of
// the file), or -1.
std::int64_t readAt(const File& file, std::uint64_t offset, char* data, std::size_t size);

// Writes all `size` bytes at `offset`.
bool writeAt(const File& file, std::uint64_t offset, const char* data, std::size_t size);

// The file's length.
std::optional<std::uint64_t> fileSize(const File& file);

// Makes the file `length` bytes long (zeros when it grows).
bool resize(const File& file, std::uint64_t length);

// Waits until the file's content and length are on the disk.
bool sync(const File& file);

// Gives the file `from` the name `to`, in place of any file of that name
// (even one held open elsewhere), atomically; on Windows the rename is on
// the disk when it returns (write-through), where POSIX needs the
// directory synced.
bool replaceByRename(const std::string& from, const std::string& to);

// Gives the file `existing` the second name `link`, which must not exist.
bool makeHardLink(const std::string& existing, const std::string& link);

// Removes the name `path` (held open elsewhere or not).
bool removeFile(const std::string& path);

// Which file an open file is: equal for two opens of one file (through
// any of its names), different for different files.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
std::optional<FileIdentity> identity(const File& file);

// The absolute path of the current directory, "." when it cannot be told.
std::string currentDirectory();

// What lies at `path` (links followed), as identity() tells an open file;
// empty when nothing is there.
std::optional<FileIdentity> identityAt(const std::string& path);

// The absolute path of what `path` leads to, links resolved; empty when
// nothing is there.
std::string resolvedPath(const std::string& path);

// Whether this process may read, or write, the file or directory at `path`
// (on Windows: it is there, and for writing a file is not read-only).
enum class Access { kRead, kWrite };
bool mayAccess(const std::string& path, Access access);

// Whether `path` is itself a symbolic link (on Windows any reparse point,
// a junction too).
bool isSymbolicLink(const std::string& path);

// The longest name the file system of the existing directory `directory`
// takes, in bytes (POSIX) or UTF-16 units (Windows); 255 where it is not
// told.
long longestName(const std::string& directory);

// Makes `path` the current directory.
bool changeDirectory(const std::string& path);

// Whether anything is at `path`: a file, a directory, or a link (itself,
// wherever it leads).
bool entryExists(const std::string& path);

// The last component of `path` as its directory stores it, when something
// is there: on POSIX systems the name as given (names are exact there); on
// Windows, whose names match whatever their case, the stored spelling
// ("CALLERS.LOG" for "callers.log").
std::optional<std::string> storedName(const std::string& path);

// The names in a directory as they are stored (their own case), without
// "." and ".."; empty when it cannot be read.
std::optional<std::vector<std::string>> listDirectory(const std::string& path);

}  // namespace quorvale::host
