// The general statistics store "Quorvale.Dat": the running totals of the
// whole board across runs.
//
// The file has 78 lines: the 28 counters, the first and last date texts,
// the 24 connection-speed counts and the 24 logon-hour counts.
#pragma once

#include <array>
#include <string>

#include "board/run_files.h"
#include "common/count.h"
#include "fs/phase_context.h"
#include "fs/text_reader.h"

namespace quorvale {

constexpr const char* kStoreFile = "Quorvale.Dat";

// Numbers of the 28 general counters.
enum Counter : int {
  kLogons = 1,
  kUploadsCompleted = 2,
  kDownloadsCompleted = 3,
  kDoorsUsed = 4,
  kBulletinsRead = 5,
  kMessagesEntered = 6,
  kQuestionnairesUsed = 7,
  kNewUsersAdded = 8,
  kIncorrectPasswords = 9,
  kSysopChats = 10,
  kKeyboardTimeOuts = 11,
  kUsersPaged = 12,
  kDropCarriers = 13,
  kLocalLogons = 14,
  kEditsUserBase = 15,
  kEditsFileBase = 16,
  kEditsMessageBase = 17,
  kEditsEventsBase = 18,
  kViewedCallerLogs = 19,
  kSortedFileLists = 20,
  kPackedUsersBase = 21,
  kMovedFiles = 22,
  kRemovedFiles = 23,
  kOnlineMinutesTotal = 24,
  kDoorMinutesTotal = 25,
  kBadUploads = 26,
  kLockedOrDeletedUsers = 27,
  kDuplicatedMessages = 28,
};

constexpr int kCounterCount = 28;

// The names of the 28 counters for other programs (the JSON export, the
// history's columns), counter n at n - 1.
inline constexpr std::array<const char*, kCounterCount> kCounterKeys = {
    "logons",
    "uploads_completed",
    "downloads_completed",
    "doors_used",
    "bulletins_read",
    "messages_entered",
    "questionnaires_used",
    "new_users_added",
    "incorrect_passwords",
    "sysop_chats",
    "keyboard_time_outs",
    "users_paged",
    "drop_carriers",
    "local_logons",
    "edits_user_base",
    "edits_file_base",
    "edits_message_base",
    "edits_events_base",
    "viewed_caller_logs",
    "sorted_file_lists",
    "packed_users_base",
    "moved_files",
    "removed_files",
    "online_minutes_total",
    "door_minutes_total",
    "bad_uploads",
    "locked_or_deleted_users",
    "duplicated_messages",
};
constexpr int kSpeedRows = 24;
constexpr int kHours = 24;
constexpr std::size_t kFirstDateLength = 14;
constexpr std::size_t kLastDateLength = 15;

struct GeneralStats {
  std::array<Count, kCounterCount> counters{};  // counters[n - 1] is counter n
  std::string firstDate;                        // at most 14 characters
  std::string lastDate;                         // at most 15 characters
  std::array<Count, kSpeedRows> speedCounts{};  // speedCounts[k - 1] is row k
  std::array<Count, kHours> hourCounts{};       // hourCounts[h] is hour h
};

// Counter n (1 to 28).
inline Count& counter(GeneralStats& stats, int n) {
  return stats.counters[static_cast<std::size_t>(n - 1)];
}
inline Count counter(const GeneralStats& stats, int n) {
  return stats.counters[static_cast<std::size_t>(n - 1)];
}

// Counter n (1 to 28) as a failure message names it when it overflows.
const char* counterName(int n);

// A connection-speed count and a logon-hour count as a failure message
// names them when they overflow.
extern const char* const kSpeedCountName;
extern const char* const kHourCountName;

// The speed words of the 24 rows ("300" ... "115200", "300E" ... "115200E").
const std::array<std::string, kSpeedRows>& speedWords();

// The 78 lines of the store file for `stats`.
std::string formatStats(const GeneralStats& stats);

// Reads a store by the reading rules (28 integers, line 29 cut to 14
// characters, line 30 cut to 15, 24 and 24 integers, each integer followed
// by a skip to the next line). An empty store reads as empty totals; one
// that ends before its 78th line stops the run naming the file and line.
GeneralStats parseStats(TextReader& reader);

// Reads "Quorvale.Dat" as `context`'s stage shows it. A missing store gives
// the initial values, zeros and empty dates (kIfAny, kChecked), stops the
// run (kOrFail: the bulletin phases read the saved store again), or is
// first created as the initial file with the console line "Quorvale.DAT not
// found.   Creating new fil.." (kOrCreate). One that cannot be read or is
// damaged stops the run naming the file and line.
GeneralStats readStats(PhaseContext& context, DataRead mode);

// Replaces "Quorvale.Dat" by the layout of `stats`.
void saveStats(Stage& stage, const GeneralStats& stats);

// Replaces "Quorvale.Dat" by the initial file: 28 "0", two empty lines, 48 "0".
void writeInitialStats(Stage& stage);

}  // namespace quorvale
