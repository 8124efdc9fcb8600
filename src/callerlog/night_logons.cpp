#include "callerlog/night_logons.h"

namespace quorvale {

namespace {

void addSpeed(NightLogons& night, std::string_view word, std::int64_t logons) {
  for (SpeedLogons& entry : night.speeds) {
    if (entry.word == word) {
      entry.logons += logons;
      return;
    }
  }
  night.speeds.push_back({std::string(word), logons});
}

void addHour(NightLogons& night, std::string_view date, int hour, std::int64_t logons) {
  if (!night.hours.empty() && night.hours.back().hour == hour && night.hours.back().date == date) {
    night.hours.back().logons += logons;
    return;
  }
  std::string key(date);
  key += ' ';
  key += std::to_string(hour);
  auto [found, added] = night.hourIndex.emplace(std::move(key), night.hours.size());
  if (added) {
    night.hours.push_back({std::string(date), hour, logons});
  } else {
    night.hours[found->second].logons += logons;
  }
}

}  // namespace

void noteLogon(NightLogons& night, std::string_view date, std::string_view time,
               std::string_view speed, int hour) {
  std::string at(date);
  at += ' ';
  at += time;
  if (night.first.empty()) night.first = at;
  night.last = std::move(at);
  addSpeed(night, speed, 1);
  if (hour >= 0) addHour(night, date, hour, 1);
}

void joinLogons(NightLogons& whole, const NightLogons& later) {
  if (whole.first.empty()) whole.first = later.first;
  if (!later.last.empty()) whole.last = later.last;
  for (const SpeedLogons& entry : later.speeds) addSpeed(whole, entry.word, entry.logons);
  for (const HourLogons& entry : later.hours) addHour(whole, entry.date, entry.hour, entry.logons);
}

}  // namespace quorvale
