// UniqueFd: sole owner of an open file descriptor.
//
// It closes the descriptor when it is destroyed or given another one, and a
// move hands the descriptor over and leaves the source empty (-1), so a type
// holding one keeps its moves defaulted and its descriptor closed once.
#pragma once

#include <unistd.h>

#include <utility>

namespace quorvale {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes ownership of `fd` (-1 for none).
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { close(); }

  // The descriptor, -1 when there is none; ownership stays here.
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
};

}  // namespace quorvale
