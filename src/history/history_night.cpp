/*
 * Gathers the figures of one night, or the totals a board held before its history, turns its lists
 * into JSON rows, and writes and parses the pending file that carries them. Extracts are read into
 * a HistoryNight first, and extractList() makes a list from its vectors; a table already made by a
 * phase goes straight to JSON without passing through them. readNightExtracts() must run before
 * takeNightTables(), because the second recognises the slots still to be filled by their empty
 * names. The two share one numbering of tables and lists, 0 to 3 for users, downloads, doors and
 * conferences, so that threads working side by side write to separate places. putPendingNights()
 * and parsePendingNights() are the two halves of one format and must change together.
 */
#include "history/history_night.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <random>

#include "board/item_lines.h"
#include "board/new_users.h"
#include "board/run_files.h"
#include "common/cp437.h"
#include "common/failure.h"
#include "common/local_time.h"
#include "common/parallel.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "fs/phase_context.h"
#include "fs/text_reader.h"
#include "items/item_phase.h"
#include "items/item_phases.h"
#include "users/user_store.h"

namespace quorvale {

namespace {

// parsePendingNights() refuses a text whose first line differs from this in any way, so the line
// marks the format as well as the file.
constexpr const char* kPendingHeader = "Quorvale pending nights 1";

// Empty text is not a number here, which lets callers hand the result of a substr() over without
// testing its length first.
bool digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Expects text that digits() has accepted, and has no check for overflow: the callers pass two or
// four digits.
int number(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

// "MM-DD-YY" or "MM-DD-YYYY" as "YYYY-MM-DD"; empty when it is not a date.
std::string isoDate(std::string_view date) {
  // The length decides the form and makes the fixed positions below valid: 8 leaves two digits for
  // the year, 10 leaves four.
  if (date.size() != 8 && date.size() != 10) return "";
  if (date[2] != '-' || date[5] != '-') return "";
  std::string_view month = date.substr(0, 2);
  std::string_view day = date.substr(3, 2);
  std::string_view year = date.substr(6);
  if (!digits(month) || !digits(day) || !digits(year)) return "";
  int m = number(month);
  int d = number(day);
  if (m < 1 || m > 12 || d < 1 || d > 31) return "";
  int y = number(year);
  // Two-digit years from 80 to 99 belong to the 1900s and the others to the 2000s: "80" gives 1980
  // and "79" gives 2079. A four-digit year is taken as written.
  if (year.size() == 2) y += y >= 80 ? 1900 : 2000;
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

// Converts the names to UTF-8 and copies the first kNightTallies counts of a record, keeping the
// order of the table.
std::vector<NightUser> nightUsersOf(const UserTable& table) {
  std::vector<NightUser> users;
  users.reserve(table.size());
  for (const UserRecord& user : table) {
    NightUser entry{historyName(user.nameField), {}};
    for (std::size_t k = 0; k < kNightTallies; ++k) entry.tallies[k] = user.counts[k];
    users.push_back(std::move(entry));
  }
  return users;
}

// Reads the user extract into the night's users.
void readNightUsers(const Stage& stage, HistoryNight& night, WorkPool& pool) {
  std::string path = hostPath(stage, kUserExtractFile);
  std::optional<TextReader> extract = TextReader::open(stage, path, kUserExtractFile);
  // A missing extract is no failure: the night keeps the users it has, none for a fresh one.
  if (!extract) return;
  UserTable table;
  mergeUserLines(table, *extract, pool);
  night.users = nightUsersOf(table);
}

std::vector<NightItem> itemsOf(const std::vector<ItemRecord>& records) {
  std::vector<NightItem> items;
  items.reserve(records.size());
  for (const ItemRecord& record : records) {
    // Minutes are copied for all items, though itemRows() writes them for the doors alone.
    items.push_back({historyName(record.nameField), record.count, record.minutes});
  }
  return items;
}

// Reads an item extract: one entry per name field, in the order the names
// first appear, with the count of its lines (and the sum of their minutes).
std::vector<NightItem> readNightItems(const Stage& stage, const ItemLines& lines) {
  std::string path = hostPath(stage, extractFileOf(lines));
  std::optional<TextReader> extract = TextReader::open(stage, path, extractFileOf(lines));
  std::vector<NightItem> items;
  if (!extract) return items;
  // The phases' own merge, into a table of this night alone.
  ItemTable table;
  mergeExtract(ItemPhase{"", "", &lines}, *extract, table);
  return itemsOf(table);
}

// The place of a count in the extract is the number of its bulletin, so a zero count is left out
// but still moves the number on: counts of 0 and 4 give the single entry {2, 4}. Reading stops
// after number 99 or at the end of the extract, whichever comes first.
void readNightBulletins(const Stage& stage, HistoryNight& night) {
  const char* name = extractFileOf(kBulletinReadLines);
  std::optional<TextReader> extract = TextReader::open(stage, hostPath(stage, name), name);
  if (!extract) return;
  for (int number = 1; number <= 99 && !extract->atEnd(); ++number) {
    Count reads = readBulletinReads(*extract);
    if (reads != 0) night.bulletins.push_back({number, reads});
  }
}

// The fields of the pending file.
void putField(std::string& out, std::string_view field) {
  // The tab goes before the field, so the tag that starts a line becomes field 0 when
  // splitFields() takes the line apart.
  out += '\t';
  // Runs without a byte to escape go whole.
  for (std::size_t at = field.find_first_of("\\\t\n\r"); at != std::string_view::npos;
       at = field.find_first_of("\\\t\n\r")) {
    out.append(field.substr(0, at));
    char c = field[at];
    // The escaped byte is dropped from the view together with the run before it, so the next
    // search starts behind it and each byte is handled once.
    field.remove_prefix(at + 1);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += "\\r";
        break;
    }
  }
  out.append(field);
}

void putNumber(std::string& out, std::int64_t value) {
  out += '\t';
  out += std::to_string(value);
}

// One night of the pending file, handed to `put` in pieces: its lists'
// rows as they stand.
template <typename Put>
void putNight(Put& put, const HistoryNight& n) {
  // The tag and the ten fields after it are read back by position, and parsePendingNights()
  // insists on 11 fields: a field added, removed or moved here needs the same change there.
  std::string out = n.beforeHistory ? "before" : "night";
  putField(out, n.key);
  putField(out, n.countedAt);
  putField(out, n.firstLogon);
  putField(out, n.lastLogon);
  putField(out, n.log);
  // The offset and length are cast to signed for putNumber() and cast back to unsigned by the
  // parser.
  putNumber(out, static_cast<std::int64_t>(n.logOffset));
  putNumber(out, static_cast<std::int64_t>(n.logLength));
  putField(out, n.logHash);
  putField(out, n.switches);
  putNumber(out, n.newPeriod ? 1 : 0);
  out += "\ncounters";
  for (std::int64_t value : n.counters) putNumber(out, value);
  out += '\n';
  // A list's rows are JSON text, which holds no tab and no line end: they
  // go as they stand.
  for (const NightList& list : n.lists) {
    out += "list";
    putField(out, list.name);
    out += '\t';
    // The rows go to `put` as a piece of their own, so a long list is not copied into `out` first.
    // `out` then starts again with the line end that closes the rows, and the next tag follows it.
    put(std::string_view(out));
    put(std::string_view(list.rows));
    out.clear();
    out += '\n';
  }
  // The end mark lets the parser tell a complete night from one cut off between two lists.
  out += "end\n";
  put(std::string_view(out));
}

// The pending file's bytes, handed to `put` in pieces.
template <typename Put>
void putPendingNights(Put&& put, const PendingNights& pending) {
  put(std::string_view(kPendingHeader));
  put(std::string_view("\n"));
  // The earlier totals must come first, since the parser accepts nothing after the line "end" of
  // the night itself.
  if (pending.before) putNight(put, *pending.before);
  putNight(put, pending.night);
}

// The fields of one line of the pending file, unescaped.
std::vector<std::string> splitFields(std::string_view line) {
  // Starting with one field means that an empty line gives one empty field, so the callers may
  // look at f[0] without a test.
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      // Stepping over the escaped byte here keeps it from being read again: two backslashes and a
      // "t" give a backslash and a "t", not a tab. A backslash at the very end of the line has
      // nothing to escape and is kept by the last branch.
      char e = line[++i];
      fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// A JSON string: the name's bytes (UTF-8) with quotes, backslashes and
// control bytes escaped.
void putJsonText(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass for control
    // bytes in the comparison below.
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

void putJsonNumber(std::string& out, std::int64_t value) {
  // The longest value, the lowest 64-bit one, takes 20 characters, so to_chars() cannot run out of
  // room and its error needs no test.
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// A name field as a JSON string, as putJsonText() writes its historyName():
// a name of printable ASCII without a quote or backslash, the most of
// them, goes as it stands.
void putJsonName(std::string& out, std::string_view field) {
  std::size_t start = field.find_first_not_of(' ');
  std::string_view name =
      start == std::string_view::npos ? std::string_view() : field.substr(start);
  for (char c : name) {
    // A byte of 0x80 or more takes the slow path whether char is signed or not: as a negative
    // value it is below 0x20, as a positive one above 0x7e. The bytes that pass are the same in
    // CP437 and UTF-8, so no conversion is needed.
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
      putJsonText(out, cp437ToUtf8(name));
      return;
    }
  }
  out += '"';
  out.append(name);
  out += '"';
}

// The rows of entries [begin, end) with a comma between them: `put` writes
// the values of one row after "[".
template <typename Entries, typename PutRow>
void putRows(std::string& out, const Entries& entries, std::size_t begin, std::size_t end,
             PutRow& put) {
  for (std::size_t i = begin; i < end; ++i) {
    // No comma is written before the first row of the range, even when begin is not 0; whoever
    // joins several ranges puts the comma between them.
    if (i > begin) out += ',';
    out += '[';
    put(out, entries[i]);
    out += ']';
  }
}

// The rows of a list as one JSON array.
template <typename Entries, typename PutRow>
std::string jsonRows(const Entries& entries, PutRow&& put) {
  std::string out = "[";
  putRows(out, entries, 0, entries.size(), put);
  out += ']';
  return out;
}

// The same array made in pieces side by side on `pool` when the list is
// long and the pool has more than one job.
template <typename Entries, typename PutRow>
std::string jsonRowsInPieces(const Entries& entries, PutRow&& put, WorkPool* pool) {
  constexpr std::size_t kPieceRows = 4096;
  std::size_t count = entries.size();
  // From 8192 rows and two jobs on, the division below gives at least two pieces; anything less is
  // made in one go.
  if (pool == nullptr || pool->jobs < 2 || count < 2 * kPieceRows) return jsonRows(entries, put);
  // The row count divided by 4096 is rounded up and then limited by the jobs. 10000 rows with 8
  // jobs give 4 by rounding up only past 12288 rows, here 3 pieces: rows 0 to 3332, 3333 to 6665
  // and 6666 to 9999.
  std::size_t pieces = std::min<std::size_t>(pool->jobs, (count + kPieceRows - 1) / kPieceRows);
  std::vector<std::string> made(pieces);
  std::string out = "[";
  runInOrder(
      *pool, pieces, pool->jobs, pieces,
      [&](std::size_t p) {
        // A piece has its own string, so the threads share nothing they write to. The end of piece
        // p is computed as the start of piece p + 1, which leaves no gap and no overlap after the
        // rounding.
        putRows(made[p], entries, count * p / pieces, count * (p + 1) / pieces, put);
      },
      [&](std::size_t p) {
        // This step depends on being called for p = 0, 1, 2 and so on in turn, as it appends to
        // the one result. No piece is empty, so the comma never stands without a row beside it.
        if (p > 0) out += ',';
        // The first piece serves as the measure for the others, with room added for commas and
        // brackets; a wrong estimate costs a reallocation and nothing else.
        if (p == 0) out.reserve(made[0].size() * pieces + pieces + 2);
        out += made[p];
        // Swapping with an empty string gives the memory of the piece back at once, where clear()
        // would keep it until the end.
        std::string().swap(made[p]);
      });
  out += ']';
  return out;
}

bool inSpeedTable(std::string_view word) {
  for (const std::string& row : speedWords()) {
    // The sizes are compared first, as the view need not end in a null and a common beginning is
    // not a match. Letter case is ignored.
    if (row.size() == word.size() && strncasecmp(row.c_str(), word.data(), row.size()) == 0) {
      return true;
    }
  }
  return false;
}

std::string itemRows(const std::vector<NightItem>& items, bool withMinutes) {
  return jsonRows(items, [withMinutes](std::string& out, const NightItem& item) {
    putJsonText(out, item.name);
    out += ',';
    putJsonNumber(out, item.count);
    if (withMinutes) {
      out += ',';
      putJsonNumber(out, item.minutes);
    }
  });
}

}  // namespace

// A speed row holds the word, 1 or 0 for whether the speed table has it, and the logons, for
// example ["2400",1,12]. A row of hours holds the date as written, its ISO form, the sum of the
// hours and then the hours themselves.
std::vector<NightList> logonLists(const std::vector<SpeedLogons>& speeds,
                                  const std::vector<DateLogons>& dates) {
  std::vector<NightList> lists;
  lists.push_back({"speeds", jsonRows(speeds, [](std::string& out, const SpeedLogons& s) {
                     putJsonText(out, s.word);
                     out += inSpeedTable(s.word) ? ",1," : ",0,";
                     putJsonNumber(out, s.logons);
                   })});
  lists.push_back({"logon_hours", jsonRows(dates, [](std::string& out, const DateLogons& d) {
                     std::string iso = isoLogonDate(d.date);
                     // An empty date gives null for both forms, as in the totals from before the
                     // history. A date that isoLogonDate() cannot read keeps its written text and
                     // has null for the ISO form alone.
                     if (d.date.empty()) {
                       out += "null";
                     } else {
                       putJsonText(out, d.date);
                     }
                     out += ',';
                     if (iso.empty()) {
                       out += "null";
                     } else {
                       putJsonText(out, iso);
                     }
                     // The total is summed from the hours being written, so the two cannot
                     // disagree within a row.
                     std::int64_t logons = 0;
                     for (std::int64_t count : d.hours) logons += count;
                     out += ',';
                     putJsonNumber(out, logons);
                     for (std::int64_t count : d.hours) {
                       out += ',';
                       putJsonNumber(out, count);
                     }
                   })});
  return lists;
}

namespace {

constexpr std::size_t kExtractLists = 6;

// List k (0 to kExtractLists - 1) of extractLists().
NightList extractList(const HistoryNight& n, std::size_t k) {
  // Cases 0 to 3 follow the numbering of readsTable(), nightItems() and listOfMadeTable(). A
  // different order here would put a list in the slot of another table.
  switch (k) {
    case 0:
      return {"users", jsonRows(n.users, [](std::string& out, const NightUser& u) {
                putJsonText(out, u.name);
                for (std::int64_t tally : u.tallies) {
                  out += ',';
                  putJsonNumber(out, tally);
                }
              })};
    case 1:
      return {"downloads", itemRows(n.downloads, false)};
    case 2:
      return {"doors", itemRows(n.doors, true)};
    case 3:
      return {"conferences", itemRows(n.conferences, false)};
    case 4:
      return {"bulletins", jsonRows(n.bulletins, [](std::string& out, const NightBulletin& b) {
                putJsonNumber(out, b.number);
                out += ',';
                putJsonNumber(out, b.reads);
              })};
    default:
      return {"new_users", jsonRows(n.newUsers, [](std::string& out, const std::string& name) {
                putJsonText(out, name);
              })};
  }
}

}  // namespace

std::vector<NightList> extractLists(const HistoryNight& n) {
  std::vector<NightList> lists;
  for (std::size_t k = 0; k < kExtractLists; ++k) lists.push_back(extractList(n, k));
  return lists;
}

// The order is speeds, logon hours and then the lists of the extracts; totalsBeforeHistory()
// stores them this way.
std::vector<NightList> nightLists(const HistoryNight& n) {
  std::vector<NightList> lists = logonLists(n.speeds, n.dates);
  for (NightList& list : extractLists(n)) lists.push_back(std::move(list));
  return lists;
}

// Blanks are removed at the front alone, and a field of nothing but blanks gives an empty name.
// putJsonName() repeats this rule for its fast path, so a change here is needed there too.
std::string historyName(std::string_view field) {
  std::size_t start = field.find_first_not_of(' ');
  return cp437ToUtf8(start == std::string_view::npos ? std::string_view() : field.substr(start));
}

std::string isoLogonDate(std::string_view written) {
  return isoDate(written);
}

// Joins a date and a time parted by one blank: "12-31-97 23:59:30" gives "1997-12-31T23:59:30",
// and "12-31-97 23:59." gives "1997-12-31T23:59". The result is empty when the date, hours or
// minutes cannot be read; unreadable seconds are just left out.
std::string isoLogonTime(std::string_view written) {
  std::size_t blank = written.find(' ');
  if (blank == std::string_view::npos) return "";
  std::string date = isoDate(written.substr(0, blank));
  std::string_view time = written.substr(blank + 1);
  // The length is tested before time[2] is looked at, and it also covers the two digits of the
  // minutes.
  if (date.empty() || time.size() < 5 || time[2] != ':') return "";
  std::string_view hours = time.substr(0, 2);
  std::string_view minutes = time.substr(3, 2);
  if (!digits(hours) || !digits(minutes) || number(hours) > 23 || number(minutes) > 59) return "";
  // Seconds when they follow; anything else after the minutes (the full
  // stop of a logoff line) is left out.
  bool seconds = time.size() >= 8 && time[5] == ':' && digits(time.substr(6, 2)) &&
                 number(time.substr(6, 2)) < 60;
  char text[32];
  std::snprintf(text, sizeof text, "%sT%02d:%02d", date.c_str(), number(hours), number(minutes));
  std::string iso = text;
  if (seconds) {
    std::snprintf(text, sizeof text, ":%02d", number(time.substr(6, 2)));
    iso += text;
  }
  return iso;
}

std::string localIsoTime() {
  // The time and the offset are both taken from this one moment, so they agree even around a
  // change of the clocks.
  std::time_t now = std::time(nullptr);
  std::tm local = localParts(now);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  long offset = utcOffsetMinutes(now);
  char zone[48];
  // The sign is written apart from the numbers, because dividing a small negative offset by 60
  // gives 0 and would lose it: -30 minutes must give "-00:30", and -210 gives "-03:30".
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', std::labs(offset) / 60,
                std::labs(offset) % 60);
  return std::string(text) + zone;
}

// The random digits keep two keys apart even when the same log is counted twice within one second.
// Both numbers are padded to eight hex digits, so this part is always 16 characters long.
std::string newNightKey(const std::string& countedAt, const std::string& logHash) {
  std::random_device random;
  char bits[24];
  std::snprintf(bits, sizeof bits, "%08x%08x", random(), random());
  return countedAt + "/" + logHash + "/" + bits;
}

std::array<std::int64_t, kCounterCount> nightCounters(const GeneralStats& before,
                                                      const GeneralStats& after) {
  std::array<std::int64_t, kCounterCount> counters{};
  for (std::size_t k = 0; k < counters.size(); ++k) {
    // The value is widened before the subtraction, so the difference is taken in 64 bits: 1250
    // after and 1200 before give 50.
    counters[k] = static_cast<std::int64_t>(after.counters[k]) - before.counters[k];
  }
  return counters;
}

// Counts names with the same readNewUserName() steps as readNightExtracts(), whose newUsersBefore
// is a position among those names. A missing file counts as 0.
std::size_t countNewUsers(const Stage& stage) {
  std::string path = hostPath(stage, kNewUsersFile);
  std::optional<TextReader> names =
      TextReader::open(stage, path, kNewUsersFile, TextSource::kOwnFile);
  std::size_t count = 0;
  while (names && !names->atEnd()) {
    readNewUserName(*names);
    ++count;
  }
  return count;
}

namespace {

// The night's users and item lists, each with where it is read from or
// taken: 0 the users, 1 to 3 the downloads, doors and conferences.
constexpr std::size_t kNightTables = 4;

// Table k has entry k - 1 in both arrays, as table 0, the users, has no item lines.
const ItemLines* const kNightItemLines[] = {&kDownloadLines, &kDoorLines, &kConferenceLines};
const char* const kItemListNames[] = {"downloads", "doors", "conferences"};

// Meant for k from 1 to 3: the users are not a list of items, and a k other than 1 or 2 gives the
// conferences.
std::vector<NightItem>& nightItems(HistoryNight& night, std::size_t k) {
  return k == 1 ? night.downloads : k == 2 ? night.doors : night.conferences;
}

// True for a table whose phase the run leaves out, which has to come from the extract; the others
// are expected from the phase itself in takeNightTables().
bool readsTable(const LeftOutPhases& leftOut, std::size_t k) {
  return k == 0   ? leftOut.users
         : k == 1 ? leftOut.downloads
         : k == 2 ? leftOut.doors
                  : leftOut.conferences;
}

// Reads table k from its extract.
void readNightTable(const Stage& stage, HistoryNight& night, std::size_t k, WorkPool& pool) {
  if (k == 0) {
    readNightUsers(stage, night, pool);
  } else {
    // A different k writes to a different member of the night, which is why several tables can be
    // read at once without a lock.
    nightItems(night, k) = readNightItems(stage, *kNightItemLines[k - 1]);
  }
}

// Runs `work` for each k below `count` side by side on the run's pool; the
// first failure, in order, is thrown once every k has ended.
template <typename Work>
void sideBySide(WorkPool& pool, std::size_t count, Work&& work) {
  std::vector<std::exception_ptr> failures(count);
  runInOrder(
      pool, count, pool.jobs, count,
      [&](std::size_t k) {
        // The exception is stored in the slot of its k instead of leaving the thread's work, so
        // the choice does not depend on timing: when k = 1 and k = 3 both fail, the failure of k =
        // 1 is the one thrown.
        try {
          work(k);
        } catch (...) {
          failures[k] = std::current_exception();
        }
      },
      [&](std::size_t k) {
        if (failures[k]) std::rethrow_exception(failures[k]);
      });
}

}  // namespace

// Call this before takeNightTables(): it reads the tables of the left-out phases, the bulletins
// and the new names, then makes their lists. Tables of the phases that do run are not touched
// here.
void readNightExtracts(const Stage& stage, HistoryNight& night, std::size_t newUsersBefore,
                       WorkPool& pool, const LeftOutPhases& leftOut) {
  sideBySide(pool, kNightTables, [&](std::size_t k) {
    if (readsTable(leftOut, k)) readNightTable(stage, night, k, pool);
  });
  readNightBulletins(stage, night);
  std::string path = hostPath(stage, kNewUsersFile);
  if (std::optional<TextReader> names =
          TextReader::open(stage, path, kNewUsersFile, TextSource::kOwnFile)) {
    for (std::size_t k = 0; !names->atEnd(); ++k) {
      std::string name = readNewUserName(*names);
      // The earlier names must still be read to get past them. With newUsersBefore at 5, names 0
      // to 4 are dropped and the sixth is the first of this night.
      if (k >= newUsersBefore) night.newUsers.push_back(historyName(name));
    }
  }
  night.lists.resize(kExtractLists);
  for (std::size_t k = 0; k < kExtractLists; ++k) {
    // A slot passed over here keeps an empty name, which tells takeNightTables() that the list is
    // still to be made. Lists 4 and 5 have no table of a phase and are always made here.
    if (k >= kNightTables || readsTable(leftOut, k)) night.lists[k] = extractList(night, k);
  }
}

// Gives nothing when the phase made no table k, and the caller then turns to the extract. The rows
// must equal those of extractList(), which is why putJsonName() and the same order of values are
// used.
std::optional<NightList> listOfMadeTable(NightTables& made, std::size_t k, WorkPool* pool) {
  // Entry 0 only fills the place of the users, whose table has another type; the test k > 0 below
  // keeps it from being followed.
  std::optional<ItemTable>* items[] = {nullptr, &made.downloads, &made.doors, &made.conferences};
  std::optional<NightList> list;
  if (k == 0 && made.users) {
    list = NightList{"users", jsonRowsInPieces(
                                  *made.users,
                                  [](std::string& out, const UserRecord& u) {
                                    putJsonName(out, u.nameField);
                                    for (std::size_t t = 0; t < kNightTallies; ++t) {
                                      out += ',';
                                      putJsonNumber(out, u.counts[t]);
                                    }
                                  },
                                  pool)};
    // The table is released as soon as its rows exist, so the two are not both held while the
    // other lists are made.
    made.users.reset();
  } else if (k > 0 && k < kNightTables && *items[k]) {
    list = NightList{kItemListNames[k - 1], jsonRowsInPieces(
                                                **items[k],
                                                [k](std::string& out, const ItemRecord& item) {
                                                  putJsonName(out, item.nameField);
                                                  out += ',';
                                                  putJsonNumber(out, item.count);
                                                  // Table 2 is the doors, the one list with minutes,
                                                  // as in extractList().
                                                  if (k == 2) {
                                                    out += ',';
                                                    putJsonNumber(out, item.minutes);
                                                  }
                                                },
                                                pool)};
    items[k]->reset();
  }
  return list;
}

// Fills the slots still without a name, trying in turn the list a phase has made, the table it has
// made, and the extract. Without readNightExtracts() before it, a left-out table would be written
// from the empty vectors of the night.
void takeNightTables(HistoryNight& night, NightTables&& made, const LeftOutPhases& leftOut,
                     const Stage& stage, WorkPool& pool) {
  // Each table and then its list on one thread, side by side (the tables
  // are the first lists: users, downloads, doors, conferences).
  night.lists.resize(kExtractLists);
  sideBySide(pool, kExtractLists, [&](std::size_t k) {
    if (!night.lists[k].name.empty()) return;  // made by readNightExtracts()
    if (k < kNightTables && made.lists[k]) {
      night.lists[k] = std::move(*made.lists[k]);
      return;
    }
    if (k < kNightTables && !readsTable(leftOut, k)) {
      // A phase's table goes straight into its list.
      if (std::optional<NightList> list = listOfMadeTable(made, k)) {
        night.lists[k] = std::move(*list);
        return;
      }
      // The phase was not left out but handed over neither list nor table, so its extract is read
      // after all, and the list is made from it below.
      readNightTable(stage, night, k, pool);
    }
    night.lists[k] = extractList(night, k);
  });
}

namespace {

// What `read` gives, or nothing when the file it reads is damaged and the
// run leaves its phase out (`leftOut`): such a run never reads that file
// otherwise, and must not stop for it.
template <typename Read>
auto readUnlessDamagedAndLeftOut(bool leftOut, Read&& read) -> decltype(read()) {
  // When the phase is not left out, a failure passes through and stops the run as usual. Otherwise
  // a Failure becomes an empty value, and exceptions of other types still go on to the caller.
  if (!leftOut) return read();
  try {
    return read();
  } catch (const Failure&) {
    return {};
  }
}

}  // namespace

std::optional<HistoryNight> totalsBeforeHistory(Stage& stage, WorkPool& pool, bool resetFollows,
                                                const LeftOutPhases& leftOut) {
  // With a reset to follow, a damaged file must not stop the run, so any Failure gives up the
  // totals as a whole. The inner call passes false and so does the work without coming back here.
  if (resetFollows) {
    try {
      return totalsBeforeHistory(stage, pool, false, leftOut);
    } catch (const Failure&) {
      return std::nullopt;
    }
  }
  HistoryNight totals;
  totals.beforeHistory = true;
  PhaseContext context{stage, pool};
  GeneralStats stats = readStats(context, DataRead::kIfAny);
  // Becomes true with the first figure that is not zero; the lists are added to the test further
  // down.
  bool any = false;
  for (std::size_t k = 0; k < stats.counters.size(); ++k) {
    totals.counters[k] = stats.counters[k];
    any = any || stats.counters[k] != 0;
  }
  totals.firstLogon = stats.firstDate;
  totals.lastLogon = stats.lastDate;
  for (int k = 0; k < kSpeedRows; ++k) {
    // The words and the counts are matched by index, so both must keep the order of the speed
    // table's rows.
    if (stats.speedCounts[k] != 0) totals.speeds.push_back({speedWords()[k], stats.speedCounts[k]});
  }
  // These totals belong to no single day, so the date stays empty and logonLists() writes null for
  // it.
  DateLogons hours{"", {}};
  bool anyHour = false;
  for (int h = 0; h < kHours; ++h) {
    hours.hours[h] = stats.hourCounts[h];
    anyHour = anyHour || stats.hourCounts[h] != 0;
  }
  if (anyHour) totals.dates.push_back(hours);
  for (const UserRecord& user : readUnlessDamagedAndLeftOut(leftOut.users, [&] {
         // A board without user data gives an empty table here, which is not a failure.
         return readUserData(context, DataRead::kIfAny).value_or(UserTable{});
       })) {
    NightUser entry{historyName(user.nameField), {}};
    for (std::size_t k = 0; k < kNightTallies; ++k) entry.tallies[k] = user.counts[k];
    totals.users.push_back(std::move(entry));
  }
  totals.downloads = itemsOf(readUnlessDamagedAndLeftOut(
      leftOut.downloads, [&] { return itemRanking(context, kDownloadsPhase, RankKey::kCount); }));
  // The doors are ranked by minutes, unlike the downloads and conferences, and the list keeps the
  // order of that ranking.
  totals.doors = itemsOf(readUnlessDamagedAndLeftOut(
      leftOut.doors, [&] { return itemRanking(context, kDoorsPhase, RankKey::kMinutes); }));
  totals.conferences = itemsOf(readUnlessDamagedAndLeftOut(leftOut.conferences, [&] {
    return itemRanking(context, kConferencesPhase, RankKey::kCount);
  }));
  for (const RankedBulletin& bulletin : readUnlessDamagedAndLeftOut(
           leftOut.bulletins, [&] { return bulletinsReadRanking(stage); })) {
    totals.bulletins.push_back({bulletin.number, bulletin.entry.count});
  }
  for (const std::string& name : readNewUsersIfAny(stage))
    totals.newUsers.push_back(historyName(name));
  any = any || !totals.speeds.empty() || !totals.dates.empty() || !totals.users.empty() ||
        !totals.downloads.empty() || !totals.doors.empty() || !totals.conferences.empty() ||
        !totals.bulletins.empty() || !totals.newUsers.empty();
  // A board with nothing counted gets no entry for the time before its history, rather than one
  // full of zeros.
  if (!any) return std::nullopt;
  // The lists are made last because they are built from the vectors filled above.
  totals.lists = nightLists(totals);
  return totals;
}

std::string formatPendingNights(const PendingNights& pending) {
  // The lists make nearly all of it: room for them at once.
  std::size_t size = 4096;
  for (const HistoryNight* night : {pending.before ? &*pending.before : nullptr, &pending.night}) {
    if (night == nullptr) continue;
    // The 8 covers the tag "list", two tabs and the line end, 7 bytes in all. The sum is just a
    // reservation, so text made longer by escaping does no harm.
    for (const NightList& list : night->lists) size += list.name.size() + list.rows.size() + 8;
  }
  std::string out;
  out.reserve(size);
  putPendingNights([&out](std::string_view bytes) { out.append(bytes); }, pending);
  return out;
}

// Gives the same bytes as formatPendingNights(), as both go through putPendingNights(), but
// without holding the whole text in memory. commit() comes after the last piece, so a write that
// throws never reaches it.
void writePendingNights(Stage& stage, const std::string& hostPath, const PendingNights& pending) {
  OutputFile file = OutputFile::replace(stage, hostPath);
  putPendingNights([&file](std::string_view bytes) { file.write(bytes); }, pending);
  file.commit();
}

// Accepts the header line, at most one "before" night and then exactly one "night", in that order;
// anything else goes to failFile() with the number of the line last read.
PendingNights parsePendingNights(std::string_view text, const std::string& fileName) {
  PendingNights pending;
  long lineNumber = 0;
  std::size_t start = 0;
  // The checks below count on this not returning: they go on to use fields that a failed check has
  // shown to be missing.
  auto damaged = [&]() {
    failFile(fileName, "line " + std::to_string(lineNumber) + ": not a line of a pending night");
  };
  auto next = [&](std::vector<std::string>& fields) {
    std::size_t stop = text.find('\n', start);
    // A last line without its line end is not given out. A file cut inside a list therefore lacks
    // its "end" and is refused.
    if (stop == std::string_view::npos) return false;
    ++lineNumber;
    std::string_view line = text.substr(start, stop - start);
    // A list: its name, then its rows as they stand.
    std::size_t tab = line.starts_with("list\t") ? line.find('\t', 5) : std::string_view::npos;
    // The rows must not go through splitFields(): it would take the backslashes of the JSON
    // escapes for its own and turn \" into a bare quote. The name before the second tab was
    // written by putField() and is unescaped.
    if (tab != std::string_view::npos) {
      fields = splitFields(line.substr(0, tab));
      fields.emplace_back(line.substr(tab + 1));
    } else {
      fields = splitFields(line);
    }
    start = stop + 1;
    return true;
  };
  auto integer = [&](const std::string& field) -> std::int64_t {
    // A minus sign is allowed because a counter may have gone down between two nights. A sign
    // alone is refused, as digits() does not accept the empty rest.
    std::size_t sign = !field.empty() && field[0] == '-' ? 1 : 0;
    if (!digits(std::string_view(field).substr(sign)) || field.size() > 19) damaged();
    return std::stoll(field);
  };
  std::vector<std::string> f;
  if (!next(f) || f.size() != 1 || f[0] != kPendingHeader) damaged();
  bool nightRead = false;
  while (next(f)) {
    // Once the night has been read, one more complete line of any kind is an error.
    if (nightRead) damaged();
    // The tag and ten fields, as putNight() writes them.
    if ((f[0] != "before" && f[0] != "night") || f.size() != 11) damaged();
    if (f[0] == "before" && pending.before) damaged();
    HistoryNight n;
    n.beforeHistory = f[0] == "before";
    n.key = f[1];
    n.countedAt = f[2];
    n.firstLogon = f[3];
    n.lastLogon = f[4];
    n.log = f[5];
    n.logOffset = static_cast<std::uint64_t>(integer(f[6]));
    n.logLength = static_cast<std::uint64_t>(integer(f[7]));
    n.logHash = f[8];
    n.switches = f[9];
    n.newPeriod = integer(f[10]) != 0;
    // The size must match exactly, so a file with another number of counters is refused instead of
    // being read with some of them at 0.
    if (!next(f) || f[0] != "counters" || f.size() != kCounterCount + 1) damaged();
    for (std::size_t k = 0; k < kCounterCount; ++k) n.counters[k] = integer(f[k + 1]);
    bool ended = false;
    while (!ended && next(f)) {
      const std::string& tag = f[0];
      if (tag == "end" && f.size() == 1) {
        ended = true;
      } else if (tag == "list" && f.size() == 3) {
        // The name is not compared with the known ones, and the lists keep the order of the file.
        n.lists.push_back({f[1], f[2]});
      } else {
        damaged();
      }
    }
    // The text ran out before the line "end", so the night is incomplete.
    if (!ended) damaged();
    if (n.beforeHistory) {
      pending.before = std::move(n);
    } else {
      pending.night = std::move(n);
      nightRead = true;
    }
  }
  // A file with nothing but the header, or with the earlier totals alone, is not enough: the night
  // itself is required.
  if (!nightRead) damaged();
  return pending;
}

}  // namespace quorvale
