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

DateLogons& entryOf(NightLogons& night, std::string_view date) {
  if (!night.dates.empty() && night.dates.back().date == date) return night.dates.back();
  auto [found, added] = night.dateIndex.try_emplace(std::string(date), night.dates.size());
  if (added) night.dates.push_back({std::string(date), {}});
  return night.dates[found->second];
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
  if (hour >= 0) entryOf(night, date).hours[static_cast<std::size_t>(hour)] += 1;
}

void joinLogons(NightLogons& whole, const NightLogons& later) {
  if (whole.first.empty()) whole.first = later.first;
  if (!later.last.empty()) whole.last = later.last;
  for (const SpeedLogons& entry : later.speeds) addSpeed(whole, entry.word, entry.logons);
  for (const DateLogons& entry : later.dates) {
    DateLogons& into = entryOf(whole, entry.date);
    for (int h = 0; h < kDayHours; ++h) into.hours[h] += entry.hours[h];
  }
}

}  // namespace quorvale
