// The logons of one night as the history keeps them (history/): by the
// speed word as the log writes it, whether or not a row of the
// connection-speed table counts it, and the remote logons by the logon's
// date and hour (one entry a date, with its 24 hours); with the first and
// the last logon's date and time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvale {

struct SpeedLogons {
  std::string word;  // as written
  std::int64_t logons = 0;
};

constexpr int kDayHours = 24;

struct DateLogons {
  std::string date;                             // the logon's date word as written
  std::array<std::int64_t, kDayHours> hours{};  // remote logons in hour 0 to 23
};

struct NightLogons {
  std::string first;  // date and time of the first logon, as written, one blank between
  std::string last;   // of the last logon
  std::vector<SpeedLogons> speeds;                         // in the order the words first appeared
  std::vector<DateLogons> dates;                           // in the order the dates first appeared
  std::unordered_map<std::string, std::size_t> dateIndex;  // date -> entry
  std::size_t lastSpeed = 0;                               // the entry of the last speed noted
};

// Notes one logon: its date and time words, its speed word, and `hour`
// (0 to 23) when it is a remote logon counted by the logon-hour table, -1
// otherwise.
void noteLogon(NightLogons& night, std::string_view date, std::string_view time,
               std::string_view speed, int hour);

// Adds the logons of a later piece of the log to those before it.
void joinLogons(NightLogons& whole, const NightLogons& later);

}  // namespace quorvale
