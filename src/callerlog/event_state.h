// What the event rules keep while the caller log is analysed: the tally of
// the current call and the state that lasts the whole analysis; and how an
// analysis of a piece of the log on its own, from the state between calls,
// follows on from the state the pieces before it left (canFollow()) and is
// joined to it (joinState()), driven by one table of the state's fields.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "common/count.h"
#include "common/field_count.h"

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

// The parts of the state that one call sets and later reads: the logon
// time, and the door opened with its start time.
enum class StatePart { kLogon, kDoor };
constexpr std::size_t kStateParts = 2;

// What an analysis that starts after the start of the log took from the
// state it started in: for each part, whether it set it, and whether it
// read it before it set it.
struct PieceStart {
  std::array<bool, kStateParts> set{};
  std::array<bool, kStateParts> readFirst{};
};

inline void noteSet(PieceStart& start, StatePart part) {
  start.set[static_cast<std::size_t>(part)] = true;
}

inline void noteRead(PieceStart& start, StatePart part) {
  std::size_t k = static_cast<std::size_t>(part);
  if (!start.set[k]) start.readFirst[k] = true;
}

// How a field of AnalysisState passes from the pieces before to a piece:
// the piece's own value follows on when the piece did not read the value it
// started from (its part), or when that value is the one between calls; it
// is joined as the piece left it (a part: when the piece set it; the mark
// of a new user: always), or added (the reads of bulletins).
struct StateField {
  const char* name;
  bool (*canFollow)(const AnalysisState& before, const AnalysisState& piece,
                    const PieceStart& start);
  void (*join)(AnalysisState& whole, const AnalysisState& piece, const PieceStart& start);
};

extern const StateField kStateFields[7];
static_assert(fieldCount<AnalysisState>() == std::size(kStateFields),
              "every field of AnalysisState has its row in kStateFields");
static_assert(fieldCount<CallTally>() == kTallyFields,
              "every field of CallTally has its row in kTallyOrder");

// Whether a piece analysed on its own (its tally and state, `start`) gives
// what reading it after the pieces before it gives, which left `tally` and
// `before`: no call was open (the tally holds at most a closed call) and
// every field of the state follows on.
bool canFollow(const CallTally& tally, const AnalysisState& before, const AnalysisState& piece,
               const PieceStart& start);

// Joins such a piece: the tally is the piece's (the count of calls stays
// when the piece closed none), and every field of the state is joined.
void joinState(CallTally& tally, AnalysisState& whole, const CallTally& pieceTally,
               const AnalysisState& piece, const PieceStart& start, bool closedCalls);

}  // namespace quorvale
