/*
 * Does the file and directory work through POSIX system calls, with errno carrying the reason of a
 * failure. The open functions give back a File holding a descriptor, or one that is not open;
 * reading, writing, sizing and syncing then go through that descriptor, while further functions
 * take a path and ask the system by name. A later call may overwrite errno, so the functions that
 * read it belong right after the call that failed.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fs/host_file.h"
#include "fs/path_rules.h"

namespace quorvale::host {

namespace {

// Writes all `size` bytes by calls of `put` (one write of the system, which
// may take fewer bytes), again where a signal broke one off.
template <typename Put>
bool putAll(const char* data, std::size_t size, Put put) {
  // A size of 0 succeeds without a single call of `put`.
  while (size > 0) {
    ssize_t n = put(data, size);
    // errno counts only after a negative result, since a successful call does not reset it.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing sets no errno, so one is supplied here; going round again could
      // loop forever.
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Forgetting the descriptor makes a second close do nothing. Otherwise it could close a file that
// was given the same number since.
void File::close() {
  if (native_ != kNoFile) ::close(native_);
  native_ = kNoFile;
}

// errno is the thread's own already.
std::string lastErrorText() {
  return std::strerror(errno);
}

bool lastErrorWasMissing() {
  // ENOTDIR is a path that runs through something other than a directory, such as "a/b" where "a"
  // is a plain file.
  return errno == ENOENT || errno == ENOTDIR;
}

bool lastErrorWasNoEntry() {
  return errno == ENOENT;
}

void setNoEntryError() {
  errno = ENOENT;
}

std::string failureReason(const char* what) {
  return std::string(what) + ": " + lastErrorText();
}

void setIoError() {
  errno = EIO;
}

File openForReading(const std::string& path) {
  // O_NONBLOCK: a FIFO is not waited for; it is then refused below.
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.isOpen()) return file;
  struct stat info;
  // Asks the open descriptor, not the path, so the answer is about the very file that was opened
  // even if the name changes meanwhile.
  if (::fstat(file.native(), &info) != 0) return File();
  if (!S_ISREG(info.st_mode)) {
    // fstat succeeded and left no reason behind, so the refusal sets its own.
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return File();
  }
  return file;
}

File openForWriting(const std::string& path, Create create, unsigned mode) {
  static const int kFlags[] = {0, O_CREAT, O_CREAT | O_TRUNC, O_CREAT | O_EXCL};
  // The number of the Create value picks the entry, so the table must keep the order of that enum.
  // Entry 3 adds O_CREAT | O_EXCL, which makes the open fail if the name exists.
  int flags = O_RDWR | O_CLOEXEC | kFlags[static_cast<int>(create)];
  return File(::open(path.c_str(), flags, static_cast<mode_t>(mode)));
}

File openForAppending(const std::string& path, bool createIfMissing, unsigned mode) {
  // With O_APPEND the system moves to the end at each write, so data another writer added is not
  // overwritten.
  int flags = O_WRONLY | O_APPEND | O_CLOEXEC | (createIfMissing ? O_CREAT : 0);
  return File(::open(path.c_str(), flags, static_cast<mode_t>(mode)));
}

bool append(const File& file, const char* data, std::size_t size) {
  return putAll(data, size, [&](const char* part, std::size_t length) {
    return ::write(file.native(), part, length);
  });
}

std::int64_t readAt(const File& file, std::uint64_t offset, char* data, std::size_t size) {
  while (true) {
    // May give fewer bytes than asked; 0 is the end of the file and -1 a failure with errno set.
    // Only an interrupted call is repeated.
    ssize_t n = ::pread(file.native(), data, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool writeAt(const File& file, std::uint64_t offset, const char* data, std::size_t size) {
  return putAll(data, size, [&](const char* part, std::size_t length) {
    ssize_t n = ::pwrite(file.native(), part, length, static_cast<off_t>(offset));
    // Moves the offset along with putAll's data pointer. If 4 of 10 bytes are taken at offset 100,
    // the next call writes the other 6 at 104.
    if (n > 0) offset += static_cast<std::uint64_t>(n);
    return n;
  });
}

std::optional<std::uint64_t> fileSize(const File& file) {
  struct stat info;
  if (::fstat(file.native(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool resize(const File& file, std::uint64_t length) {
  return ::ftruncate(file.native(), static_cast<off_t>(length)) == 0;
}

bool sync(const File& file) {
  return ::fsync(file.native()) == 0;
}

bool replaceByRename(const std::string& from, const std::string& to) {
  // An existing `to` is replaced in one step, so other programs find either the old file or the
  // new one. Both names must be on the same file system.
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool makeHardLink(const std::string& existing, const std::string& link) {
  return ::link(existing.c_str(), link.c_str()) == 0;
}

bool removeFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

std::optional<FileIdentity> identity(const File& file) {
  struct stat info;
  if (::fstat(file.native(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<FileIdentity> identityAt(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link gives the identity of its target.
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

std::string resolvedPath(const std::string& path) {
  // Given nullptr, realpath allocates the result with malloc, hence the free below.
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return "";
  std::string out = real;
  std::free(real);
  return out;
}

bool mayAccess(const std::string& path, Access access) {
  return ::access(path.c_str(), access == Access::kWrite ? W_OK : R_OK) == 0;
}

bool isSymbolicLink(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

long longestName(const std::string& directory) {
  long max = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 both on failure and where there is no limit; 255 serves for both.
  return max > 0 ? max : 255;
}

std::string currentDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE alone means the buffer is too small, so it grows from 4096 to 8192 and on; another
    // error would not go away by repeating.
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool changeDirectory(const std::string& path) {
  return ::chdir(path.c_str()) == 0;
}

bool entryExists(const std::string& path) {
  struct stat info;
  // lstat looks at the entry itself, so a symbolic link whose target is gone still exists.
  return ::lstat(path.c_str(), &info) == 0;
}

std::optional<std::string> storedName(const std::string& path) {
  // Takes the spelling from the path given, once the entry is known to exist.
  if (!entryExists(path)) return std::nullopt;
  return std::string(lastComponent(path, PathStyle::kPosix));
}

std::optional<std::vector<std::string>> listDirectory(const std::string& path) {
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(directory)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(directory);
  return names;
}

}  // namespace quorvale::host
