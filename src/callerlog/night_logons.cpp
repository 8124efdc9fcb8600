/*
 * Counts logons by speed word and by date and hour, one at a time through noteLogon or a whole
 * piece at a time through joinLogons. Both go through addSpeed and entryOf, which find or append
 * an entry, so first-seen order holds. Pieces must be joined in log order, or the first and last
 * logon come out wrong.
 */
#include "callerlog/night_logons.h"

namespace quorvale {

namespace {

void addSpeed(NightLogons& night, std::string_view word, std::int64_t logons) {
  // The word of the logon before is tried first: most come in runs.
  if (night.lastSpeed < night.speeds.size() && night.speeds[night.lastSpeed].word == word) {
    night.speeds[night.lastSpeed].logons += logons;
    return;
  }
  for (std::size_t k = 0; k < night.speeds.size(); ++k) {
    if (night.speeds[k].word == word) {
      night.speeds[k].logons += logons;
      night.lastSpeed = k;
      return;
    }
  }
  // Set before the push, when the size is still the index the new entry will get.
  night.lastSpeed = night.speeds.size();
  night.speeds.push_back({std::string(word), logons});
}

// The reference is good only until another date is appended, since the vector may then move its
// entries.
DateLogons& entryOf(NightLogons& night, std::string_view date) {
  if (!night.dates.empty() && night.dates.back().date == date) return night.dates.back();
  auto [found, added] = night.dateIndex.try_emplace(std::string(date), night.dates.size());
  if (added) night.dates.push_back({std::string(date), {}});
  return night.dates[found->second];
}

}  // namespace

void noteLogon(NightLogons& night, std::string_view date, std::string_view time,
               std::string_view speed, int hour) {
  // The last logon's text is written over in place: no text is made per
  // logon.
  night.last.assign(date);
  night.last += ' ';
  night.last += time;
  if (night.first.empty()) night.first = night.last;
  addSpeed(night, speed, 1);
  // With hour -1 the date gets no entry at all; any other value must be below kDayHours.
  if (hour >= 0) entryOf(night, date).hours[static_cast<std::size_t>(hour)] += 1;
}

void joinLogons(NightLogons& whole, const NightLogons& later) {
  if (whole.first.empty()) whole.first = later.first;
  // An empty later piece must not wipe out the last logon already known.
  if (!later.last.empty()) whole.last = later.last;
  for (const SpeedLogons& entry : later.speeds) addSpeed(whole, entry.word, entry.logons);
  for (const DateLogons& entry : later.dates) {
    DateLogons& into = entryOf(whole, entry.date);
    for (int h = 0; h < kDayHours; ++h) into.hours[h] += entry.hours[h];
  }
}

}  // namespace quorvale
