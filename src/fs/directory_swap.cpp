#include "fs/directory_swap.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "fs/files.h"

namespace quorvale {

namespace {

// The last component of a path, ignoring trailing slashes.
std::string baseName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

void removeTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// Whether `name` is one of a staging directory of a target named `base`:
// ".BASE.new-XXXXXX", or that and ".old" (the old target moved aside).
bool isStagingName(std::string_view name, const std::string& base) {
  std::string prefix = "." + base + ".new-";
  if (!name.starts_with(prefix)) return false;
  std::string_view rest = name.substr(prefix.size());
  if (rest.ends_with(".old")) rest.remove_suffix(4);
  return rest.size() == 6 && rest.find('/') == std::string_view::npos;
}

// Removes the staging directories beside `target` that an export killed
// before its end left behind: each export holds a lock (flock) on its own
// while it lives, so one that can be locked has no export left.
void removeAbandonedStaging(const std::string& parent, const std::string& base) {
  DIR* dir = ::opendir(parent.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> abandoned;
  while (dirent* entry = ::readdir(dir)) {
    if (!isStagingName(entry->d_name, base)) continue;
    std::string path = parent + "/" + entry->d_name;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) abandoned.push_back(path);
    ::close(fd);
  }
  ::closedir(dir);
  for (const std::string& path : abandoned) removeTree(path);
}

}  // namespace

StagingDirectory::StagingDirectory(const std::string& target)
    : target_(withoutTrailingSlashes(target)) {
  std::string parent = parentDirectory(target_);
  removeAbandonedStaging(parent, baseName(target_));
  std::string pattern = parent + "/." + baseName(target_) + ".new-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    failFile(target_, reason("cannot create the new directory beside it"));
  }
  path_ = name.data();
  // Held for the life of the export, so that no other export takes it
  // for abandoned.
  lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock_ >= 0) (void)::flock(lock_, LOCK_EX);
  // mkdtemp() makes it private; the content is for readers such as a web server.
  ::chmod(path_.c_str(), 0755);
}

StagingDirectory::~StagingDirectory() {
  if (!placed_) removeTree(path_);
  if (lock_ >= 0) ::close(lock_);
}

void StagingDirectory::swapIn() {
  syncDirectory(path_);
  if (!std::filesystem::exists(std::filesystem::symlink_status(target_))) {
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
      failFile(target_, reason("cannot put the new directory in place"));
    }
    placed_ = true;
    syncDirectory(parentDirectory(target_));
    return;
  }
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) {
      failFile(target_, reason("cannot exchange the new directory with the old one"));
    }
    // No exchange on this file system: the old directory goes aside first.
    std::string aside = path_ + ".old";
    if (::rename(target_.c_str(), aside.c_str()) != 0) {
      failFile(target_, reason("cannot move the old directory aside"));
    }
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
      int error = errno;
      (void)::rename(aside.c_str(), target_.c_str());
      errno = error;
      failFile(target_, reason("cannot put the new directory in place"));
    }
    path_ = aside;
  }
  // path_ now holds the old content.
  placed_ = true;
  syncDirectory(parentDirectory(target_));
  removeTree(path_);
}

}  // namespace quorvale
