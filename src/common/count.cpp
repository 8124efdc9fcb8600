/*
 * Turns decimal text into 32-bit counts, accumulating in 64 bits so that range can be judged
 * before narrowing, and builds the message for a checked sum that does not fit.
 */
#include "common/count.h"

#include <limits>
#include <string>

#include "common/failure.h"

namespace quorvale {

void failCountOverflow(Count a, Count b, std::string_view what) {
  fail(std::string(what) + ": count out of range (the sum of " + std::to_string(a) + " and " +
       std::to_string(b) + " does not fit in 32 bits)");
}

std::optional<Count> parseCount(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // The bound is one past the maximum so that "-2147483648" survives until its sign is applied.
    // Testing after each digit also keeps value far from 64-bit overflow, however long the text.
    if (value > std::int64_t{std::numeric_limits<Count>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<Count>::min() || value > std::numeric_limits<Count>::max()) {
    return std::nullopt;
  }
  return static_cast<Count>(value);
}

Count countOrZero(std::string_view text) {
  return parseCount(text).value_or(0);
}

}  // namespace quorvale
