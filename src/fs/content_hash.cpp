/*
 * Turns bytes into a 128-bit XXH3 value, and that value into text and back. hashFilePrefix() feeds
 * a file through a HashStream chunk by chunk, so its memory use does not grow with the length
 * asked for. The library's running state lives and dies with its HashStream.
 */
#include "fs/content_hash.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "fs/host_file.h"

namespace quorvale {

struct HashStream::State {
  XXH3_state_t* xxh = XXH3_createState();
  ~State() { XXH3_freeState(xxh); }
};

HashStream::HashStream() : state_(std::make_unique<State>()) {
  XXH3_128bits_reset(state_->xxh);
}

HashStream::~HashStream() = default;

void HashStream::add(const char* data, std::size_t size) {
  // An empty piece adds nothing, so its pointer is never looked at.
  if (size > 0) XXH3_128bits_update(state_->xxh, data, size);
}

// Taking the digest leaves the state as it is, so more pieces may follow.
ContentHash HashStream::result() const {
  XXH128_hash_t h = XXH3_128bits_digest(state_->xxh);
  return ContentHash{h.high64, h.low64};
}

std::string hashText(const ContentHash& hash) {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash.high),
                static_cast<unsigned long long>(hash.low));
  return text;
}

std::optional<ContentHash> parseHashText(std::string_view text) {
  if (text.size() != 32) return std::nullopt;
  ContentHash hash;
  for (std::size_t i = 0; i < 32; ++i) {
    char c = text[i];
    // Capitals are refused, so a hash has just one accepted spelling.
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    std::uint64_t& half = i < 16 ? hash.high : hash.low;
    half = (half << 4) | static_cast<std::uint64_t>(digit);
  }
  return hash;
}

std::optional<ContentHash> hashFilePrefix(const std::string& hostPath, std::uint64_t length) {
  // A FIFO or device is not waited for: it holds no counted bytes.
  host::File file = host::openForReading(hostPath);
  if (!file.isOpen()) return std::nullopt;
  HashStream stream;
  std::vector<char> chunk(1 << 16);
  std::uint64_t done = 0;
  while (done < length) {
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(length - done, chunk.size()));
    std::int64_t n = host::readAt(file, done, chunk.data(), want);
    // A failed read or an early end stops here; the check below then returns nothing instead of a
    // shorter run's hash.
    if (n <= 0) break;
    stream.add(chunk.data(), static_cast<std::size_t>(n));
    done += static_cast<std::uint64_t>(n);
  }
  if (done < length) return std::nullopt;
  return stream.result();
}

}  // namespace quorvale
