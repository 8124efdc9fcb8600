/*
 * Builds the strings that writers put into output lines: padded text, decimal integers,
 * fixed-point reals, times and terminal-ready text. The padded forms all end in putRightAligned,
 * which writes into room that appendRightAligned has first added to the string. The functions
 * share no state, so they can be called in any order.
 */
#include "common/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/text_fields.h"

namespace quorvale {

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

void appendRightAligned(std::string& out, std::string_view text, std::size_t width) {
  // Kept as an offset, since resize may move the buffer; for the same reason `text` must not view
  // `out`.
  std::size_t at = out.size();
  out.resize(at + std::max(width, text.size()));
  putRightAligned(out.data() + at, text, width);
}

std::string rightAligned(std::string_view text, std::size_t width) {
  std::string out;
  appendRightAligned(out, text, width);
  return out;
}

std::string decimal(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string decimalField(std::int64_t value, std::size_t width) {
  return rightAligned(decimal(value), width);
}

void appendDecimalField(std::string& out, std::int64_t value, std::size_t width) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  appendRightAligned(out, std::string_view(digits, static_cast<std::size_t>(end - digits)), width);
}

std::string fixedPoint(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  // glibc prints the exact decimal expansion of a double when asked for
  // enough digits; 1100 decimals cover the smallest subnormal. Rounding is
  // then done here on those exact digits.
  char buffer[1500];
  std::snprintf(buffer, sizeof buffer, "%.1100f", std::fabs(value));
  std::string digits(buffer);
  std::size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  std::string fraction = digits.substr(point + 1);
  // The first dropped digit decides alone: 5 or more is at least half. `decimals` must lie between
  // 0 and 1099 to index a digit here.
  bool roundUp = fraction[static_cast<std::size_t>(decimals)] >= '5';
  std::string kept = whole + fraction.substr(0, static_cast<std::size_t>(decimals));
  if (roundUp) {
    std::size_t i = kept.size();
    while (i > 0) {
      --i;
      if (kept[i] == '9') {
        kept[i] = '0';
      } else {
        ++kept[i];
        break;
      }
      // Reached with i at 0 only when every digit was 9: 9.96 with one decimal keeps "99", which
      // becomes "100" and then "10.0".
      if (i == 0) kept.insert(kept.begin(), '1');
    }
  }
  std::size_t wholeDigits = kept.size() - static_cast<std::size_t>(decimals);
  // The sign comes from the unrounded value, so -0.001 with two decimals gives "-0.00".
  std::string out = value < 0 ? "-" : "";
  out += kept.substr(0, wholeDigits);
  if (decimals > 0) {
    out += '.';
    out += kept.substr(wholeDigits);
  }
  return out;
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, bytes from 128 up would be negative and pass for control bytes.
    unsigned char b = static_cast<unsigned char>(c);
    out.push_back(b < 32 || b == 127 ? '?' : c);
  }
  return out;
}

std::string hoursAndMinutes(std::int64_t minutes) {
  std::int64_t hours = minutes / 60;
  std::int64_t rest = minutes % 60;
  std::string out = hours < 10 ? "0" : "";
  out += decimal(hours);
  out += ':';
  if (rest < 10) out += '0';
  out += decimal(rest);
  return out;
}

}  // namespace quorvale
