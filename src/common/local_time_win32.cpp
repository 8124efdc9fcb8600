#include "common/local_time.h"

namespace quorvale {

std::tm localParts(std::time_t when) {
  std::tm parts{};
  localtime_s(&parts, &when);
  return parts;
}

// The local fields read back as if they were UTC, less the real instant.
long utcOffsetMinutes(std::time_t when) {
  std::tm parts = localParts(when);
  parts.tm_isdst = 0;
  return static_cast<long>(_mkgmtime(&parts) - when) / 60;
}

}  // namespace quorvale
