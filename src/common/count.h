// Count: every counter, tally, total and table value of the program.
//
// Counts are signed 32-bit. Values in the signed 16-bit range behave exactly
// as the board's older tools expect; wider values are held instead of
// wrapping round. Every addition is checked: a sum that would leave the
// 32-bit range stops the run (exit code 2) naming what overflowed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvale {

using Count = std::int32_t;

// Stops the run: the sum of a and b, named `what`, leaves 32 bits.
[[noreturn]] void failCountOverflow(Count a, Count b, std::string_view what);

// Returns a + b, or stops the run naming `what` when the sum leaves 32 bits.
// The name is looked at only then, so a name given as a C string costs
// nothing on the way that adds.
inline Count addCount(Count a, Count b, std::string_view what) {
  Count sum;
  if (__builtin_add_overflow(a, b, &sum)) failCountOverflow(a, b, what);
  return sum;
}

inline Count addCount(Count a, Count b, const char* what) {
  Count sum;
  if (__builtin_add_overflow(a, b, &sum)) failCountOverflow(a, b, what);
  return sum;
}

// Adds b to a in place, checked like addCount.
inline void increase(Count& a, Count b, std::string_view what) {
  a = addCount(a, b, what);
}

inline void increase(Count& a, Count b, const char* what) {
  a = addCount(a, b, what);
}

// Parses a whole text as an integer: an optional "+" or "-" followed by one
// or more ASCII digits and nothing else. Returns nothing for any other text
// and for values outside the 32-bit range.
std::optional<Count> parseCount(std::string_view text);

// Parses like parseCount but gives 0 for any text that is not a number (the
// rule for numbers inside caller-log words).
Count countOrZero(std::string_view text);

}  // namespace quorvale
