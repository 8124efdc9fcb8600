/*
 * Converts with localtime_r, whose tm_gmtoff in seconds is divided down to minutes.
 */
#include "common/local_time.h"

namespace quorvale {

std::tm localParts(std::time_t when) {
  std::tm parts{};
  localtime_r(&when, &parts);
  return parts;
}

long utcOffsetMinutes(std::time_t when) {
  return localParts(when).tm_gmtoff / 60;
}

}  // namespace quorvale
