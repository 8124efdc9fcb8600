// Content hashes: the 128-bit XXH3 hash of a run of bytes, taken in pieces
// as the bytes are read, and written as 32 hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvale {

struct ContentHash {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  bool operator==(const ContentHash&) const = default;
};

// 32 lower-case hexadecimal digits, the high half first.
std::string hashText(const ContentHash& hash);

// Reads hashText()'s form back; nothing when `text` is not of that form.
std::optional<ContentHash> parseHashText(std::string_view text);

// A hash taken over bytes given in pieces, in their order.
class HashStream {
 public:
  HashStream();
  ~HashStream();
  HashStream(const HashStream&) = delete;
  HashStream& operator=(const HashStream&) = delete;

  void add(const char* data, std::size_t size);
  ContentHash result() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The hash of the first `length` bytes of a file, read through a fixed
// buffer; nothing when the file cannot be read or is shorter.
std::optional<ContentHash> hashFilePrefix(const std::string& hostPath, std::uint64_t length);

}  // namespace quorvale
