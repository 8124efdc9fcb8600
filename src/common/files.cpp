/*
 * Queries, deletes and writes host files, with OutputFile carrying the writing. A factory opens
 * the descriptor, output passes through one buffer in call order, finish() flushes and closes, and
 * place() then publishes the temporary file, so place() must come after finish(). Errors that stop
 * the run are thrown by failFile(), and the destructor then removes an unpublished temporary file.
 * When heldOutput() gives an object, publishing and appendFile() only queue steps in it.
 */
#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "common/held_output.h"

namespace quorvale {

namespace {

constexpr std::size_t kFlushSize = 1 << 16;
constexpr const char* kDosAttributeName = "user.DOSATTRIB";
constexpr char kCtrlZ = 0x1A;

std::string reason(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Repeats until everything is written, since write() may accept only part: if 100 of 300 bytes are
// taken, the next call starts at byte 100 with 200 left.
void writeAll(int fd, const std::string& path, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failFile(path, reason("write error"));
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Offset of the first Ctrl-Z within the last 128 bytes of an open file, or -1.
off_t trailingCtrlZ(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || info.st_size == 0) return -1;
  // For a 1000-byte file the tail starts at 872, so a Ctrl-Z at tail index 100 gives offset 972.
  // Shorter files are searched from 0.
  off_t start = info.st_size > 128 ? info.st_size - 128 : 0;
  char tail[128];
  ssize_t n = ::pread(fd, tail, static_cast<std::size_t>(info.st_size - start), start);
  if (n <= 0) return -1;
  const void* z = std::memchr(tail, kCtrlZ, static_cast<std::size_t>(n));
  if (z == nullptr) return -1;
  return start + (static_cast<const char*>(z) - tail);
}

}  // namespace

bool fileExists(const std::string& hostPath) {
  struct stat info;
  return ::stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool directoryExists(const std::string& hostPath) {
  struct stat info;
  return ::stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string currentDirectory() {
  std::vector<char> buffer(4096);
  // ERANGE means the path did not fit, so the buffer doubles and the call is repeated; other
  // errors fall back to ".".
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// "/a/b" gives "/a", "/b" gives "/" rather than an empty string, and "b" gives ".".
std::string parentDirectory(const std::string& hostPath) {
  std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

void deleteFile(const std::string& hostPath) {
  if (::unlink(hostPath.c_str()) != 0 && errno != ENOENT) {
    failFile(hostPath, reason("cannot delete"));
  }
}

void setDosAttribute(const std::string& hostPath, int value) {
  struct stat info;
  if (::stat(hostPath.c_str(), &info) != 0) return;
  char text[16];
  // The value is stored as hexadecimal text, 32 as "0x20", which dosAttribute() parses back in
  // base 16.
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  // No extended attributes on this file system (or not allowed): nothing kept.
  (void)::setxattr(hostPath.c_str(), kDosAttributeName, text, std::strlen(text), 0);
  if (value == kArchiveAttribute && (info.st_mode & S_IWUSR) == 0) {
    (void)::chmod(hostPath.c_str(), (info.st_mode & 07777) | S_IWUSR);
  }
}

int dosAttribute(const std::string& hostPath) {
  // Zero-filled, and read one byte short, so the text stays terminated for strtol().
  char text[32] = {};
  ssize_t n = ::getxattr(hostPath.c_str(), kDosAttributeName, text, sizeof text - 1);
  if (n <= 0) return -1;
  return static_cast<int>(std::strtol(text, nullptr, 16));
}

OutputFile OutputFile::replace(const std::string& hostPath, FileKind kind) {
  OutputFile file;
  file.path_ = hostPath;
  file.tempPath_ = heldOutput() != nullptr ? heldTemporaryPath(hostPath) : hostPath + ".qvtmp";
  file.sync_ = kind == FileKind::kData;
  mode_t mode = 0666;
  struct stat info;
  // The new file takes over the old one's permission bits, since the rename replaces the inode.
  // Owner write is added at opening: 0444 becomes 0644.
  if (::stat(hostPath.c_str(), &info) == 0) mode = info.st_mode & 07777;
  file.fd_ =
      ::open(file.tempPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode | S_IWUSR);
  if (file.fd_ < 0) failFile(hostPath, reason("cannot create"));
  return file;
}

OutputFile OutputFile::append(const std::string& hostPath, bool createIfMissing) {
  OutputFile file;
  file.path_ = hostPath;
  // Opened for reading too, because trailingCtrlZ() reads through this same descriptor.
  int flags = O_RDWR | O_CLOEXEC | (createIfMissing ? O_CREAT : 0);
  file.fd_ = ::open(hostPath.c_str(), flags, 0666);
  if (file.fd_ < 0) failFile(hostPath, reason("cannot open for appending"));
  off_t z = trailingCtrlZ(file.fd_);
  if (z >= 0 && ::ftruncate(file.fd_, z) != 0) failFile(hostPath, reason("cannot remove Ctrl-Z"));
  if (::lseek(file.fd_, 0, SEEK_END) < 0) failFile(hostPath, reason("cannot seek"));
  return file;
}

OutputFile OutputFile::extend(const std::string& hostPath) {
  OutputFile file = replace(hostPath, FileKind::kData);
  int in = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    if (errno == ENOENT) return file;
    failFile(hostPath, reason("cannot open for reading"));
  }
  struct stat info;
  if (::fstat(in, &info) != 0) {
    ::close(in);
    failFile(hostPath, reason("cannot read"));
  }
  off_t z = trailingCtrlZ(in);
  // Only the bytes before the Ctrl-Z are copied, so text written later follows them directly.
  off_t keep = z >= 0 ? z : info.st_size;
  std::vector<char> chunk(kFlushSize);
  for (off_t done = 0; done < keep;) {
    std::size_t want =
        static_cast<std::size_t>(std::min<off_t>(keep - done, static_cast<off_t>(chunk.size())));
    ssize_t n = ::pread(in, chunk.data(), want, done);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes before `keep` is reached means the file shrank during the copy, which also stops
    // the run.
    if (n <= 0) {
      ::close(in);
      failFile(hostPath, reason("read error"));
    }
    writeAll(file.fd_, hostPath, chunk.data(), static_cast<std::size_t>(n));
    done += n;
  }
  ::close(in);
  return file;
}

// The source is left with no descriptor and marked committed, so its destructor neither closes the
// file nor deletes the temporary file now owned by the new object.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      tempPath_(std::move(other.tempPath_)),
      buffer_(std::move(other.buffer_)),
      sync_(other.sync_),
      committed_(std::exchange(other.committed_, true)) {}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void OutputFile::flush() {
  writeAll(fd_, path_, buffer_.data(), buffer_.size());
  buffer_.clear();
}

void OutputFile::write(std::string_view bytes) {
  // Blocks of 32 KiB or more skip the buffer; flushing first keeps the output in call order.
  if (bytes.size() >= kFlushSize / 2) {
    // A large block goes out as it is, after what is buffered.
    flush();
    writeAll(fd_, path_, bytes.data(), bytes.size());
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushSize) flush();
}

void OutputFile::writeLine(std::string_view text) {
  buffer_.append(text);
  buffer_.append("\r\n");
  if (buffer_.size() >= kFlushSize) flush();
}

void OutputFile::copyFrom(int sourceFd, const std::string& sourceName, std::uint64_t offset,
                          std::uint64_t length) {
  // The copy writes straight to the descriptor, so buffered bytes must go out before it.
  flush();
  off_t from = static_cast<off_t>(offset);
  bool kernelCopy = true;
  std::vector<char> chunk;
  while (length > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, 1 << 30));
    ssize_t n = -1;
    if (kernelCopy) {
      // The call advances `from` itself and leaves the source descriptor's own position alone. If
      // it is refused after a partial copy, the pread() branch therefore continues at the right
      // offset.
      n = ::copy_file_range(sourceFd, &from, fd_, nullptr, want, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                    errno == EBADF)) {
        kernelCopy = false;
        continue;
      }
      if (n < 0) failFile(path_, reason("write error"));
    } else {
      chunk.resize(std::min<std::size_t>(want, 1 << 20));
      n = ::pread(sourceFd, chunk.data(), std::min(want, chunk.size()), from);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failFile(sourceName, reason("read error"));
      if (n > 0) writeAll(fd_, path_, chunk.data(), static_cast<std::size_t>(n));
      from += n;
    }
    // Without this check an early end of the source would loop forever, as `length` would stop
    // falling.
    if (n == 0) failFile(sourceName, "read error: the file became shorter while it was read");
    length -= static_cast<std::uint64_t>(n);
  }
}

void OutputFile::commit() {
  finish();
  place();
}

void OutputFile::finish() {
  flush();
  // The sync precedes the rename in place(), so the new name never refers to data that has not
  // reached the disk.
  if (sync_ && ::fsync(fd_) != 0) failFile(path_, reason("cannot sync"));
  // The descriptor is given up before close(), so a failure thrown here does not make the
  // destructor close it again.
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) failFile(path_, reason("write error"));
}

void OutputFile::place() {
  HeldOutput* held = heldOutput();
  if (held != nullptr && !tempPath_.empty()) {
    HeldStep step;
    step.kind = HeldStep::kPlace;
    step.path = path_;
    step.tempPath = tempPath_;
    held->steps.push_back(std::move(step));
    held->placed[path_] = tempPath_;
    // The temporary file now belongs to the queued step, so the destructor must leave it alone.
    committed_ = true;
    return;
  }
  // When the rename fails, committed_ is still false and the destructor deletes the temporary
  // file. Appended files have no temporary path and skip this.
  if (!tempPath_.empty() && ::rename(tempPath_.c_str(), path_.c_str()) != 0) {
    failFile(path_, reason("cannot replace"));
  }
  committed_ = true;
}

void replaceFile(const std::string& hostPath, std::string_view bytes, FileKind kind) {
  OutputFile file = OutputFile::replace(hostPath, kind);
  file.write(bytes);
  file.commit();
}

void appendFile(const std::string& hostPath, std::string_view bytes, bool createIfMissing) {
  if (HeldOutput* held = heldOutput()) {
    HeldStep step;
    step.kind = HeldStep::kAppend;
    step.path = hostPath;
    // The bytes are copied because the caller's view may be gone when the step is carried out.
    step.bytes.assign(bytes);
    step.createIfMissing = createIfMissing;
    held->steps.push_back(std::move(step));
    return;
  }
  OutputFile file = OutputFile::append(hostPath, createIfMissing);
  file.write(bytes);
  file.commit();
}

}  // namespace quorvale
