// Texts and number formatting shared by every file and console writer.
//
// Texts are byte strings in code page 437, one byte a character. Lines,
// words, names and paths hold at most kMaxText characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvale {

constexpr std::size_t kMaxText = 255;

// Ctrl-Z, the end of a DOS text file: what follows it is not part of the text.
constexpr char kCtrlZ = 0x1A;

// The first n characters of text (all of it when shorter).
inline std::string_view leading(std::string_view text, std::size_t n) {
  return text.substr(0, n < text.size() ? n : text.size());
}

// Converts the letters a to z to A to Z; every other byte stays as it is.
std::string upperCase(std::string_view text);

// The text preceded by as many blanks as make it `width` characters; a
// longer text is returned whole, never cut.
std::string rightAligned(std::string_view text, std::size_t width);

// Appends rightAligned(text, width) to out.
void appendRightAligned(std::string& out, std::string_view text, std::size_t width);

// A number in decimal: a minus sign when negative, no leading zeros.
std::string decimal(std::int64_t value);

// decimal(value) right-aligned in `width` (0 means no padding).
std::string decimalField(std::int64_t value, std::size_t width);

// Appends decimalField(value, width) to out.
void appendDecimalField(std::string& out, std::int64_t value, std::size_t width);

// A real number in fixed point with `decimals` decimals, rounded on the
// exact decimal value of the double with an exact half going away from zero
// (0.125 -> "0.13", 0.625 -> "0.63"); a negative value gets a minus sign.
std::string fixedPoint(double value, int decimals);

// Minutes as "hh:mm": the hours with at least two digits and unbounded
// (6000 -> "100:00"), the minutes with two.
std::string hoursAndMinutes(std::int64_t minutes);

// The text with every control byte (below 32, and 127) shown as "?", for
// writing texts read from files to a terminal.
std::string printable(std::string_view text);

// A count of blanks.
inline std::string blanks(std::size_t n) {
  return std::string(n, ' ');
}

// A run of one byte repeated n times.
inline std::string repeated(char c, std::size_t n) {
  return std::string(n, c);
}

}  // namespace quorvale
