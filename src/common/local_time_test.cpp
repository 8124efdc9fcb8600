/*
 * Checks the local fields and the UTC offset of one instant under three time zones. Each pass sets
 * the process-wide TZ, converts, and restores the old value before the next.
 */
#include "common/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace quorvale {
namespace {

// Sets TZ for one test and puts the previous value back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    // Copied, because setting TZ may invalidate the pointer from getenv.
    if (had_) old_ = old;
    set(zone);
  }
  ~ScopedTimeZone() { set(had_ ? old_.c_str() : nullptr); }

 private:
  static void set(const char* zone) {
#ifdef _WIN32
    _putenv_s("TZ", zone != nullptr ? zone : "");
    _tzset();
#else
    if (zone != nullptr) {
      setenv("TZ", zone, 1);
    } else {
      unsetenv("TZ");
    }
    // localtime_r need not reread TZ by itself.
    tzset();
#endif
  }
  bool had_ = false;
  std::string old_;
};

TEST(LocalTime, FieldsAndOffsetFollowTheTimeZone) {
  // 2026-07-01 12:00:00 UTC.
  const std::time_t when = 1782907200;
  struct Case {
    const char* zone;
    int hour;
    long offset;
  };
  // In TZ a positive offset lies west of Greenwich: EST5 gives 12 - 5 = 7 and -300 minutes.
  const Case cases[] = {
      {"UTC0", 12, 0},
      {"EST5", 7, -300},
      {"IST-5:30", 17, 330},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    ScopedTimeZone zone(c.zone);
    std::tm parts = localParts(when);
    EXPECT_EQ(parts.tm_year, 126);
    EXPECT_EQ(parts.tm_mon, 6);
    EXPECT_EQ(parts.tm_mday, 1);
    EXPECT_EQ(parts.tm_hour, c.hour);
    EXPECT_EQ(utcOffsetMinutes(when), c.offset);
  }
}

}  // namespace
}  // namespace quorvale
