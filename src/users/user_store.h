// The per-user data store "DAT1.pas": ten activity counts for every user
// name that has appeared in the caller log, kept from run to run.
//
// A record line is the user line (board/user_line.h): the 31-character name
// field (right-aligned name, never trimmed or case-folded) followed by the
// ten counts. The same lines, without the two header lines, are the user
// extract "Tem1.pas" written by the caller-log analysis.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "board/run_files.h"
#include "board/user_line.h"
#include "common/count.h"
#include "common/first_touches.h"
#include "fs/block_stream.h"
#include "fs/phase_context.h"
#include "fs/text_reader.h"

namespace quorvale {

constexpr const char* kUserDataFile = dataFileName(DataSet::kUsers);
constexpr const char* kUserExtractFile = extractFileName(DataSet::kUsers);

// The ten counts of a user, in the count order shared with the extract file
// and the ten top lists.
enum class UserCount : std::size_t {
  kUploads,
  kDownloads,
  kDoors,
  kMessages,
  kPages,
  kBulletins,
  kQuestionnaires,
  kCalls,
  kOnlineMinutes,
  kHangups,
};
constexpr std::size_t kUserCounts = kUserLineCounts;

// The names of the ten counts for other programs (the JSON export's top
// lists, the history's columns), in the count order.
inline constexpr std::array<const char*, kUserCounts> kUserCountKeys = {
    "uploads",   "downloads",      "doors", "messages",       "pages",
    "bulletins", "questionnaires", "calls", "online_minutes", "hangups",
};

// The position of count `count` in a record's counts and in the top lists.
constexpr std::size_t countIndex(UserCount count) {
  return static_cast<std::size_t>(count);
}

struct UserRecord {
  std::string nameField;  // as read: the key of the record
  std::array<Count, kUserCounts> counts{};
};

// Entries in the order in which their names first appeared.
using UserTable = std::vector<UserRecord>;

// The entries a merge of user lines touched (common/first_touches.h).
using UserTouches = FirstTouches<std::array<Count, kUserCounts>>;

// Reads record lines until the end of the file: the first 31 characters of
// a line are the name field, then ten integers (blanks and line ends
// skipped), then the rest of the line is skipped. A number that does not
// parse, or a last record cut off before its tenth number, stops the run
// naming the file and line.
UserTable readUserRecords(TextReader& reader);

// Folds every line of the extract into the table: each entry whose name
// field equals the line's (same length, same bytes) receives the line's
// counts; a name no entry carries is appended. Sums are checked, so a total
// that would leave 32 bits stops the run before anything is saved. With
// more than one job in `pool` the lines are read side by side in pieces on
// it and folded in in their order, with the same result. With `touches`,
// the entries the lines reach are noted there.
void mergeUserLines(UserTable& table, TextReader& extract, WorkPool& pool,
                    UserTouches* touches = nullptr);

// The table of the merged lines alone, from the table after the merge and
// what the merge touched: each user the lines name once, in the order of
// their first line, with the sums of the lines' counts; nothing when the
// merge met a name held twice (then merge the lines into an empty table).
std::optional<UserTable> touchedDifference(const UserTable& after, const UserTouches& touches);

// The two header lines of a file newly created by the load, and of a saved
// file, each line ended by CR LF.
std::string newUserDataHeader();
std::string savedUserDataHeader();

// The whole saved file for `table`: the saved header, then one user line
// (board/user_line.h) for each record, 101 characters for a 31-character
// name field; formatted side by side on `pool`.
std::string formatUserData(const UserTable& table, WorkPool& pool);

// Reads "DAT1.pas" as `context`'s stage shows it, its records in pieces on
// `context`'s pool (kChecked: one by one, none kept). A file that is
// missing gives nothing (kIfAny, kChecked), stops the run (kOrFail), or is
// reported by the console line "User Data file not found...  Creating new
// data", created with the header of a new file and read (kOrCreate). One
// that is there but cannot be read or is damaged stops the run naming the
// file and line.
std::optional<UserTable> readUserData(PhaseContext& context, DataRead mode);

// Merges "Tem1.pas" into the table; a missing extract stops the run. With
// `touches`, as mergeUserLines().
void mergeUserExtract(PhaseContext& context, UserTable& table, UserTouches* touches = nullptr);

// The user table loaded and merged beside the analysis.
struct UserTableAhead {
  UserTable table;
  bool dataFileMissing = false;  // "DAT1.pas" was not there
  UserTouches touches;           // what the merge touched
};

// Starts reading "DAT1.pas" as `stage` shows it into `ahead`, creating
// nothing (a missing file gives an empty table), and merging into it the
// lines of the user extract put into `blocks` as the analysis writes them,
// on the stream's line of `pool`. The table is complete when
// finishBlocks(blocks) is true; otherwise the phase must load and merge on
// its own, so that it meets a failure where it would: the file cannot be
// read, a sum leaves 32 bits, a block holds a Ctrl-Z. `stage` must outlive
// the merge.
void startUserMerge(Stage& stage, BlockStream& blocks, WorkPool& pool, UserTableAhead& ahead);

// readUserData() with kOrCreate and mergeUserExtract(); with `ahead`, its
// table, after the console line and the new file of a missing "DAT1.pas".
// With `touches`, what the merge touched.
UserTable loadAndMergeUsers(PhaseContext& context, std::optional<UserTableAhead> ahead,
                            UserTouches* touches = nullptr);

// Replaces "DAT1.pas" atomically by the saved layout of `table`.
void saveUserData(PhaseContext& context, const UserTable& table);

// True when the saved layout of `table` reads back as the same table: every
// name field is 31 characters long and holds no line end and no Ctrl-Z (a
// name field cut short by a hand-edited file, say, would not).
bool readsBackAsItStands(const UserTable& table);

}  // namespace quorvale
