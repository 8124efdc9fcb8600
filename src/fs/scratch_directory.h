// For the tests of the file layer that run on every system: a fresh
// directory under the system's temporary directory, removed with what it
// holds at the end, made with nothing of the file layer itself.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

namespace quorvale {

class ScratchDirectory {
 public:
  ScratchDirectory() {
    static std::atomic<int> counter{0};
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0;; ++attempt) {
      std::filesystem::path candidate =
          base / ("quorvale-host-" + std::to_string(counter++) + "-" + std::to_string(attempt));
      if (std::filesystem::create_directory(candidate)) {
        dir_ = candidate;
        break;
      }
    }
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // The directory itself.
  std::string root() const {
    std::u8string text = dir_.u8string();
    return std::string(text.begin(), text.end());
  }
  // A name in it.
  std::string path(const std::string& name) const {
    std::u8string text = (dir_ / name).u8string();
    return std::string(text.begin(), text.end());
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace quorvale
