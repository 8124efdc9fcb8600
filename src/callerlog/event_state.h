// What the event rules keep while the caller log is analysed: the tally of
// the current call and the state that lasts the whole analysis.
#pragma once

#include <array>
#include <string>

#include "common/count.h"

namespace quorvale {

// The ten counts of the current call. Only a logoff resets them, so
// activity logged between one logoff and the next counts with the next call.
struct CallTally {
  Count uploads = 0;
  Count downloads = 0;
  Count doors = 0;
  Count messages = 0;
  Count pages = 0;
  Count bulletins = 0;
  Count questionnaires = 0;
  Count calls = 0;
  Count onlineMinutes = 0;
  Count hangups = 0;
};

constexpr int kTallyFields = 10;

// The tally fields in their order, the order of the values of a user line.
struct TallyField {
  Count CallTally::*field;
  const char* name;  // named in the message when a count overflows
};
inline constexpr TallyField kTallyOrder[kTallyFields] = {
    {&CallTally::uploads, "uploads of the current call"},
    {&CallTally::downloads, "downloads of the current call"},
    {&CallTally::doors, "doors of the current call"},
    {&CallTally::messages, "messages of the current call"},
    {&CallTally::pages, "pages of the current call"},
    {&CallTally::bulletins, "bulletins of the current call"},
    {&CallTally::questionnaires, "questionnaires of the current call"},
    {&CallTally::calls, "calls of the current call"},
    {&CallTally::onlineMinutes, "online minutes of the current call"},
    {&CallTally::hangups, "hangups of the current call"},
};

constexpr int kBulletinSlots = 99;

// Reads of bulletins 1 to 99 in this run; reads[k - 1] is bulletin k.
using BulletinReads = std::array<Count, kBulletinSlots>;

// Kept for the whole analysis, never reset between entries. Before the
// first logon and door start the times are 00:00 and the door name empty.
struct AnalysisState {
  Count logonHour = 0;
  Count logonMinute = 0;
  Count doorStartHour = 0;
  Count doorStartMinute = 0;
  std::string currentDoorName;  // after door-pair translation and shortening
  bool newUserMark = false;     // the current call added a new user
  BulletinReads bulletinReads{};
};

}  // namespace quorvale
