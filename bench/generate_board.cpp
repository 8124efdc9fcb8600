// Writes a synthetic board: "QUORVALE.CFG", the TriBBS directory with its
// caller log "MWORK/CALLERS.LOG" and bulletin menu "NWORK/BULLETIN.MNU",
// and a hidden-user list. The log is shaped like the one TriBBS writes and
// holds every kind of line the analysis counts. The same options and seed
// always give the same bytes.
//
//   generate_board --out DIR [--size-mb N] [--users N] [--files N]
//                  [--doors N] [--conferences N] [--seed N]

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Parses the options into a Board, fills its tables of users, files, doors and conferences, writes
// the configuration, menu and exclusion lists, then appends whole calls to the log until it
// reaches the requested size. Each random choice draws from the one Random in the Board, so
// adding, removing or reordering a draw changes what follows it in the output. The clock, the
// message numbers and the record of who has called also live in the Board and carry over from call
// to call. Text goes through Output, which buffers it and counts the bytes.
struct Options {
  std::string out;
  double sizeMb = 1;
  int users = 40;
  int files = 200;
  int doors = 12;
  int conferences = 8;
  std::uint64_t seed = 1;
};

// splitmix64: small, fast and the same on every platform.
struct Random {
  std::uint64_t state;
  // The state advances by a fixed step and the mixing touches only the returned value, so the
  // sequence depends on the seed alone. Unsigned arithmetic wraps around, which the steps rely on.
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // 0 .. n - 1
  int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // True for the lowest draws: chance(12) holds for 0 to 11 out of 0 to 99, so 0 gives never and
  // 100 gives always.
  bool chance(int percent) { return below(100) < percent; }
  // 0 .. n - 1, low numbers far more often (popular files, busy users).
  int skewed(int n) {
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2 to the 53rd,
    // which gives a value from 0 up to but not including 1.
    double u = static_cast<double>(next() >> 11) / 9007199254740992.0;
    // Cubing pulls the value towards 0: with n = 200, a draw of 0.5 gives 0.125 * 200 = 25, so
    // half of the draws land in the first eighth of the range.
    int k = static_cast<int>(u * u * u * n);
    // Callers use the result as an index into n entries, so it must not reach n; n itself must be
    // at least 1.
    return k < n ? k : n - 1;
  }
};

// Does not return. parseOptions depends on that, because it goes on to read the value right after
// the check that there is one.
void failUsage(const char* message) {
  std::fprintf(stderr, "generate_board: %s\n", message);
  std::fprintf(stderr,
               "usage: generate_board --out DIR [--size-mb N] [--users N] [--files N] [--doors N] "
               "[--conferences N] [--seed N]\n");
  std::exit(2);
}

// Takes the arguments as pairs of name and value; a repeated option overrides the earlier one.
// Text that is not a number converts to 0, which the checks at the end reject for sizes and
// counts, while a seed of 0 is accepted.
Options parseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Checked before the name is looked at, so a lone unknown option at the end is reported as
    // missing its value.
    if (i + 1 >= argc) failUsage("every option needs a value");
    const char* value = argv[++i];
    if (arg == "--out") {
      o.out = value;
    } else if (arg == "--size-mb") {
      o.sizeMb = std::atof(value);
    } else if (arg == "--users") {
      o.users = std::atoi(value);
    } else if (arg == "--files") {
      o.files = std::atoi(value);
    } else if (arg == "--doors") {
      o.doors = std::atoi(value);
    } else if (arg == "--conferences") {
      o.conferences = std::atoi(value);
    } else if (arg == "--seed") {
      o.seed = std::strtoull(value, nullptr, 10);
    } else {
      failUsage("unknown option");
    }
  }
  if (o.out.empty()) failUsage("--out is required");
  // Two users are the least that work: the sysop takes index 0, and writeCall picks remote callers
  // from the users - 1 names after it.
  if (o.sizeMb <= 0 || o.users < 2 || o.files < 1 || o.doors < 1 || o.conferences < 1) {
    failUsage("sizes and counts must be positive (at least 2 users)");
  }
  return o;
}

// Creates a directory and any missing parents.
void makeDirectory(const std::string& path) {
  // Works from the path upwards: for "a/b/c" it first makes sure of "a/b", which in turn makes
  // sure of "a". A slash at position 0 is the root and ends the recursion.
  std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    struct stat info;
    std::string parent = path.substr(0, slash);
    if (::stat(parent.c_str(), &info) != 0) makeDirectory(parent);
  }
  // An existing entry is accepted, so the program can write into the same directory again.
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "generate_board: cannot create %s: %s\n", path.c_str(),
                 std::strerror(errno));
    std::exit(2);
  }
}

// A file with its own write buffer. There is no destructor to save the remaining text, so each
// opened Output has to end in closeOutput. The size counts waiting bytes as well as written ones,
// which lets main compare the log with its target without flushing.
struct Output {
  std::FILE* file;
  std::string path;
  std::string buffer;
  std::uint64_t written = 0;

  void line(std::string_view text) {
    buffer.append(text);
    buffer.append("\r\n");
    // The buffer goes out once it holds 1 MiB (1 << 20 bytes), so writing a large log takes few
    // calls and little memory.
    if (buffer.size() >= (1 << 20)) flush();
  }
  void flush() {
    if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size()) {
      std::fprintf(stderr, "generate_board: write error on %s\n", path.c_str());
      std::exit(2);
    }
    // Must come before the clear, which would otherwise make the count lose these bytes.
    written += buffer.size();
    buffer.clear();
  }
  std::uint64_t size() const { return written + buffer.size(); }
};

// Replaces an existing file. Binary mode keeps the "\r\n" that line() appends exactly as it is.
Output openOutput(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "generate_board: cannot create %s: %s\n", path.c_str(),
                 std::strerror(errno));
    std::exit(2);
  }
  return Output{f, path, {}, 0};
}

// The result of fclose is checked because the C library may hold back data and report a failed
// write only now. The byte count stays readable afterwards, and main prints it.
void closeOutput(Output& out) {
  out.flush();
  if (std::fclose(out.file) != 0) {
    std::fprintf(stderr, "generate_board: cannot close %s\n", out.path.c_str());
    std::exit(2);
  }
}

const char* const kFirstNames[] = {
    "JOHN",  "MARY",   "DAVID",   "SUSAN", "MIKE",  "LINDA",  "PAUL",  "KAREN", "STEVE", "NANCY",
    "BRIAN", "DONNA",  "KEVIN",   "CAROL", "GARY",  "SANDRA", "ERIC",  "JANET", "FRANK", "RUTH",
    "ALAN",  "HELEN",  "TOM",     "JOAN",  "PETER", "ANNE",   "RAY",   "DIANE", "CARL",  "GLORIA",
    "WAYNE", "SHARON", "RUSSELL", "JUDY",  "DALE",  "BETTY",  "ROGER", "ALICE", "BRUCE", "EVELYN"};
const char* const kLastNames[] = {
    "SMITH",  "JONES",  "MILLER",  "DAVIS",  "GARCIA", "WILSON",  "MOORE", "TAYLOR", "THOMAS",
    "WHITE",  "HARRIS", "MARTIN",  "CLARK",  "LEWIS",  "WALKER",  "HALL",  "ALLEN",  "YOUNG",
    "KING",   "WRIGHT", "HILL",    "SCOTT",  "GREEN",  "ADAMS",   "BAKER", "NELSON", "CARTER",
    "MORRIS", "MURPHY", "COOK",    "ROGERS", "REED",   "BAILEY",  "BELL",  "KELLY",  "HOWARD",
    "WARD",   "COX",    "RICHARD", "WOOD",   "BROOKS", "BENNETT", "GRAY",  "HUGHES", "PRICE"};

// Serves as user 0, as the addressee of private uploads and as the one entry of the hidden-user
// list, so the three agree.
const char* const kSysop = "SYSOP";

// The caller names: the sysop first (local logons), then callers with two-
// and three-word names, one name with two spaces and one too long to keep.
std::vector<std::string> makeUsers(const Options& o, Random& random) {
  std::vector<std::string> users = {kSysop};
  const int firsts = static_cast<int>(sizeof kFirstNames / sizeof kFirstNames[0]);
  const int lasts = static_cast<int>(sizeof kLastNames / sizeof kLastNames[0]);
  // n counts attempts, not accepted names. A duplicate is dropped but n still moves on, so the
  // loop runs until the list has the requested length.
  for (int n = 1; static_cast<int>(users.size()) < o.users; ++n) {
    std::string name;
    if (n == 7) {
      name = "WILLIAM  BROWN";
    } else if (n == 11) {
      name = "BARTHOLOMEW MAXIMILIAN FITZGERALD";
    } else {
      name = kFirstNames[random.below(firsts)];
      if (random.chance(12)) name += std::string(" ") + kFirstNames[random.below(firsts)];
      name += std::string(" ") + kLastNames[random.below(lasts)];
      // With 40 first and 45 last names the limit is 1800 / 4 = 450, so from attempt 451 on the
      // number is part of the name. Without it, a large board would use up the combinations and
      // keep drawing duplicates.
      if (n > firsts * lasts / 4) name += " " + std::to_string(n);  // keep big boards unique
    }
    bool taken = false;
    // Compares with each name so far, so the time grows with the square of the number of users.
    for (const std::string& u : users) taken = taken || u == name;
    if (!taken) users.push_back(name);
  }
  return users;
}

// makeFiles uses the table lengths, 16 stems and 6 extensions, as plain numbers; a change in
// length has to be made there too.
const char* const kStems[] = {"GAME", "TOOL", "UTIL", "TEXT", "PIC",  "DEMO", "MOD", "NEWS",
                              "EDIT", "COMM", "FONT", "DISK", "TERM", "ZIP",  "ART", "SND"};
const char* const kExtensions[] = {".ZIP", ".ARJ", ".LZH", ".EXE", ".TXT", ".GIF"};

// DOS names: a stem and a number of at most 8 characters before the
// extension (for up to 160,000 files), so that each fits the 12 columns of
// a download line; every 97th is longer on purpose.
std::vector<std::string> makeFiles(const Options& o, Random& random) {
  std::vector<std::string> files;
  for (int n = 0; n < o.files; ++n) {
    // Walks through the stems and raises the number after each full round: n = 0 gives "GAME1" and
    // n = 17 gives "TOOL2".
    std::string name = kStems[n % 16] + std::to_string(n / 16 + 1);
    if (n % 97 == 5) {
      name = "LONGFILENAME" + std::to_string(n);  // longer than the 12 columns of a line
    } else if (n % 41 == 3) {
      // Lower-cases the stem only, since the extension is added later: n = 3 becomes "text1" with
      // an upper-case extension. This gives the log names in mixed case.
      for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    files.push_back(name + kExtensions[random.below(6)]);
  }
  return files;
}

// doorVisit writes the logged name; writeConfiguration adds the pair of lines only for a door with
// a title.
struct Door {
  std::string logged;  // as TriBBS names it in the log
  std::string title;   // the configured title, empty when the door has no pair
};

const char* const kDoorNames[] = {"LORD",         "DRAGONFIRE",
                                  "STARTRADER",   "KINGDOMS",
                                  "POKER ROOM",   "TRIVIA TIME",
                                  "DARK CASTLE",  "GOLD MINER",
                                  "MESST.BAT",    "MAINT.BAT",
                                  "SEA WARS",     "CHECKERS",
                                  "SPACE EMPIRE", "THE INCREDIBLY LONG NAMED ADVENTURE DOOR GAME"};

std::vector<Door> makeDoors(const Options& o) {
  std::vector<Door> doors;
  const int named = static_cast<int>(sizeof kDoorNames / sizeof kDoorNames[0]);
  for (int n = 0; n < o.doors; ++n) {
    Door door;
    // After the 14 listed names the doors are numbered from their position, so n = 14 gives
    // "DOOR15.BAT".
    door.logged = n < named ? kDoorNames[n] : "DOOR" + std::to_string(n + 1) + ".BAT";
    if (door.logged == "MESST.BAT") door.title = "TriBBS Mail Door";
    if (door.logged == "MAINT.BAT") door.title = "Time Bank";
    if (door.logged == "DRAGONFIRE") door.title = "Dragonfire Quest";
    // Gives every third numbered door a title, starting with n = 15, "Door Game Number 16". The
    // numbered doors in between stay without a pair.
    if (n >= named && n % 3 == 0) door.title = "Door Game Number " + std::to_string(n + 1);
    doors.push_back(door);
  }
  return doors;
}

const char* const kConferenceNames[] = {"Main Board",
                                        "Local Chatter",
                                        "Programming",
                                        "Sysop Only",
                                        "Buy and Sell",
                                        "Games Talk",
                                        "Hardware",
                                        "Music",
                                        ("The Big Conference Of "
                                         "Everything Else Going")};

std::vector<std::string> makeConferences(const Options& o) {
  std::vector<std::string> conferences;
  const int named = static_cast<int>(sizeof kConferenceNames / sizeof kConferenceNames[0]);
  for (int n = 0; n < o.conferences; ++n) {
    // The table has nine names, so the tenth conference is "Conference 10".
    conferences.push_back(n < named ? kConferenceNames[n] : "Conference " + std::to_string(n + 1));
  }
  return conferences;
}

const char* const kBulletins[] = {"Board Rules",     "Latest News",     "New Files",
                                  "Door Games",      "Conferences",     "Top Users",
                                  "Call Statistics", "Sysop Biography", "Other Boards",
                                  "Membership",      "Upload Ratios",   "Frequently Asked"};
// Must equal the number of titles above: writeBulletinMenu indexes the table up to it, and
// callerEvent draws bulletin numbers from 1 to it.
constexpr int kBulletinCount = 12;

// Connection words with their weights; "28800" has no speed row.
struct Speed {
  const char* word;
  int weight;
};
const Speed kSpeeds[] = {{"300", 1},    {"1200", 3},   {"2400", 20},  {"4800", 2},   {"9600", 6},
                         {"12000", 2},  {"14400", 10}, {"16800", 1},  {"19200", 2},  {"38400", 1},
                         {"57600", 1},  {"115200", 1}, {"2400E", 6},  {"9600E", 6},  {"14400E", 14},
                         {"16800E", 3}, {"19200E", 4}, {"38400E", 3}, {"57600E", 2}, {"115200E", 1},
                         {"300E", 1},   {"1200E", 1},  {"4800E", 1},  {"12000E", 1}, {"28800", 2}};

// Weighted choice with a single draw: k is reduced by each weight until it falls inside one. With
// the first weights 1, 3 and 20, k = 0 gives "300", 1 to 3 give "1200" and 4 to 23 give "2400".
const char* pickSpeed(Random& random) {
  int total = 0;
  for (const Speed& s : kSpeeds) total += s.weight;
  int k = random.below(total);
  for (const Speed& s : kSpeeds) {
    if (k < s.weight) return s.word;
    k -= s.weight;
  }
  // Not reached, as k starts below the sum of the weights.
  return "2400";
}

// The log's clock: minutes since the first day, and the calendar.
struct Clock {
  long minutes = 0;

  // Turns the whole days into a date by taking off years, then months. Day 0 is 01-01-95; day 365
  // uses up 1995 and gives 01-01-96.
  std::string date() const {
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    long day = minutes / 1440;
    int year = 1995;
    while (true) {
      // The plain rule of four holds for the years up to 2099, including 2000.
      int length = (year % 4 == 0) ? 366 : 365;
      if (day < length) break;
      day -= length;
      ++year;
    }
    int month = 0;
    while (true) {
      int length = kMonthDays[month] + (month == 1 && year % 4 == 0 ? 1 : 0);
      if (day < length) break;
      day -= length;
      ++month;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", month + 1, static_cast<int>(day) + 1,
                  year % 100);
    return text;
  }
  // Drops the whole days: 1500 minutes is 25 hours and gives "01:00".
  std::string time() const {
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", (minutes / 60) % 24, minutes % 60);
    return text;
  }
  // Moves on by 0 to most minutes, never back. With most = 0, below returns at once, so neither
  // the clock nor the random sequence changes.
  void advance(Random& random, int most) { minutes += random.below(most + 1); }
};

// The state of one run. The vectors known and messageNumbers run parallel to users and
// conferences, so main sizes them after those lists are made.
struct Board {
  Options options;
  Random random;
  std::vector<std::string> users;
  std::vector<bool> known;  // the user has called before
  std::vector<std::string> files;
  std::vector<Door> doors;
  std::vector<std::string> conferences;
  // The last number used in each conference; it starts at 0, so the first message is number 1.
  std::vector<int> messageNumbers;
  Clock clock;
  int callsPerDay = 0;
};

// makeFiles returns exactly options.files names, so the draw is a valid index. Files early in the
// list turn up most often.
std::string fileName(Board& b) {
  return b.files[static_cast<std::size_t>(b.random.skewed(b.options.files))];
}

// The visit lasts from 0 to mostMinutes, and the two lines take their times before and after the
// clock moves.
void doorVisit(Board& b, Output& log, const std::string& door, int mostMinutes) {
  log.line("Executed door: " + door + " at " + b.clock.time() + ".");
  b.clock.advance(b.random, mostMinutes);
  log.line("Returned from door at " + b.clock.time() + ".");
}

// One event of a remote call.
void callerEvent(Board& b, Output& log) {
  Random& r = b.random;
  // The limits below are cumulative, so the share of a kind is the gap to the limit before it:
  // downloads take 0 to 27 (28%) and uploads 28 to 35 (8%). Moving one limit changes both
  // neighbours.
  int kind = r.below(100);
  if (kind < 28) {
    log.line("Downloaded file: " + fileName(b) + ".");
  } else if (kind < 36) {
    log.line("Uploaded file: " + fileName(b) + ".");
  } else if (kind < 38) {
    log.line("Uploaded to " + std::string(kSysop) + ": " + fileName(b) + ".");
  } else if (kind < 39) {
    log.line("Uploaded bad file: " + fileName(b) + ".");
  } else if (kind < 55) {
    const Door& door = b.doors[static_cast<std::size_t>(r.skewed(b.options.doors))];
    doorVisit(b, log, door.logged, 45);
  } else if (kind < 70) {
    std::size_t c = static_cast<std::size_t>(r.skewed(b.options.conferences));
    // The increment comes before the use, so numbers rise by one within each conference.
    log.line("Entered message " + std::to_string(++b.messageNumbers[c]) + " in " +
             b.conferences[c] + ".");
  } else if (kind < 84) {
    log.line("Read Bulletin No. " + std::to_string(1 + r.skewed(kBulletinCount)) + ".");
  } else if (kind < 86) {
    log.line("Filled out questionnaire: SURVEY.");
  } else if (kind < 90) {
    log.line("Requested chat.");
    if (r.chance(30)) {
      log.line("Chat started at " + b.clock.time() + ".");
      b.clock.advance(r, 10);
    }
  } else if (kind < 92) {
    log.line("Keyboard input time-out.");
  } else if (kind < 94) {
    log.line("Incorrect password entered.");
  } else if (kind < 95) {
    log.line("Tried to enter a duplicate message.");
  } else if (kind < 96) {
    // This door comes from neither the door table nor the configuration.
    doorVisit(b, log, "SECURITY.BAT", 1);
  } else if (kind < 97) {
    log.line("Caller was previously locked out.");
  } else {
    b.clock.advance(r, 5);  // the caller just reads
  }
  b.clock.advance(r, 4);
}

// One event of the sysop's maintenance at the board's own keyboard.
void sysopEvent(Board& b, Output& log) {
  Random& r = b.random;
  switch (r.below(10)) {
    case 0:
      // An even draw over the whole list, so the sysop's own entry can come up too.
      log.line("Edited user " + b.users[static_cast<std::size_t>(r.below(b.options.users))] + ".");
      break;
    case 1:
      log.line("Edited file " + fileName(b) + ".");
      break;
    case 2:
      log.line("Edited message " + std::to_string(1 + r.below(500)) + ".");
      break;
    case 3:
      log.line("Edited events.");
      break;
    case 4:
      log.line("Viewed CALLERS.LOG.");
      break;
    case 5:
      log.line("Sorted File lists.");
      break;
    case 6:
      log.line("Packed User base.");
      break;
    case 7:
      log.line("Moved file: " + fileName(b) + " to area " + std::to_string(1 + r.below(9)) + ".");
      break;
    case 8:
      log.line("Removed File: " + fileName(b) + ".");
      break;
    // Covers only the value 9, so the ten kinds are equally likely.
    default:
      doorVisit(b, log, "MAINT.BAT", 3);
      break;
  }
  b.clock.advance(r, 6);
}

// Writes one complete call: logon, optional first-call and logon-door lines, events, logoff and a
// separator. The clock is shared and only moves forward, so calls never overlap, even on different
// nodes.
void writeCall(Board& b, Output& log) {
  Random& r = b.random;
  // Six percent of the calls are the sysop's. The others add 1 to a draw over users - 1 entries,
  // which skips index 0: with 40 users the result is 1 to 39.
  std::size_t user = r.chance(6) ? 0 : 1 + static_cast<std::size_t>(r.skewed(b.options.users - 1));
  const std::string& name = b.users[user];
  bool local = user == 0;
  int node = local ? 1 : 1 + r.below(4);
  log.line(name + " logged on at " + b.clock.date() + " " + b.clock.time() + " at " +
           (local ? "0" : pickSpeed(r)) + " baud on Node " + std::to_string(node) + ".");
  b.clock.advance(r, 1);
  // The sysop is marked as known as well, but the new-user lines are for remote callers only.
  if (!b.known[user]) {
    b.known[user] = true;
    if (!local) {
      log.line("NEW USER added: " + name);
      doorVisit(b, log, "NEWUSER.BAT", 2);
      log.line("Filled out questionnaire: NEWUSER.");
    }
  }
  // A limit of 0 minutes gives both door lines the same time.
  if (!local && r.chance(40)) doorVisit(b, log, "LOGON.BAT", 0);
  // The sysop gets 1 to 6 events and a remote caller 0 to 11, so some calls hold no event at all.
  int events = local ? 1 + r.below(6) : r.below(12);
  for (int i = 0; i < events; ++i) {
    if (local) {
      sysopEvent(b, log);
    } else {
      callerEvent(b, log);
    }
  }
  // The logoff line follows even after a lost carrier, so each logon has its logoff.
  if (!local && r.chance(7)) log.line("Loss of carrier.");
  log.line(name + " logged off at " + b.clock.date() + " " + b.clock.time() + ".");
  log.line("****************************************");
  // The pause is drawn from 0 to twice the even spacing, so it averages that spacing: 20 calls a
  // day give a limit of 144 minutes and a mean of 72. The time spent in calls comes on top.
  int gap = 2 * 1440 / b.callsPerDay;
  b.clock.advance(r, gap);
}

void writeConfiguration(const Board& b) {
  Output cfg = openOutput(b.options.out + "/QUORVALE.CFG");
  const char* const head[] = {"Quorvale Demo Board",
                              "Sam Sysop",
                              "BULLETIN.ANS",
                              "BULLETIN.BBS",
                              "TRIBBS",
                              "TOPUP",
                              "TOPDOWN",
                              "",
                              "",
                              "",
                              "",
                              "",
                              "",
                              "",
                              "",
                              "TOPFILES",
                              "TOPDOOR",
                              "",
                              "",
                              ""};
  for (const char* line : head) cfg.line(line);
  for (const Door& door : b.doors) {
    if (door.title.empty()) continue;
    std::string logged = door.logged;
    if (logged == "DRAGONFIRE") logged = "dragonfire";  // pair lines are matched upper-cased
    cfg.line(logged);
    cfg.line(door.title);
  }
  closeOutput(cfg);
}

void writeBulletinMenu(const Board& b) {
  Output menu = openOutput(b.options.out + "/TRIBBS/NWORK/BULLETIN.MNU");
  menu.line("Quorvale Demo Board bulletins");
  for (int k = 0; k < kBulletinCount; ++k) {
    // A line of spaces after the sixth bulletin. It takes no number, so the next entry is still
    // "BULL7".
    if (k == 6) menu.line(std::string(25, ' '));
    menu.line(std::string(kBulletins[k]) + ",BULL" + std::to_string(k + 1));
  }
  closeOutput(menu);
}

}  // namespace

int main(int argc, char** argv) {
  Board b;
  b.options = parseOptions(argc, argv);
  // Has to follow the parsing and precede makeUsers, which makes the first draws.
  b.random = Random{b.options.seed};
  b.users = makeUsers(b.options, b.random);
  b.known.assign(b.users.size(), false);
  b.files = makeFiles(b.options, b.random);
  b.doors = makeDoors(b.options);
  b.conferences = makeConferences(b.options);
  b.messageNumbers.assign(b.conferences.size(), 0);
  // Half the number of users, held between 4 and 400: 40 users give 20 calls a day, 2 users give
  // 4. The lower limit also keeps writeCall from dividing by zero.
  b.callsPerDay =
      b.options.users / 2 < 4 ? 4 : (b.options.users / 2 > 400 ? 400 : b.options.users / 2);
  // The log begins at 08:00 on 01-01-95.
  b.clock.minutes = 8 * 60;

  // The directories must exist before any output is opened in them.
  makeDirectory(b.options.out);
  makeDirectory(b.options.out + "/TRIBBS");
  makeDirectory(b.options.out + "/TRIBBS/MWORK");
  makeDirectory(b.options.out + "/TRIBBS/NWORK");
  writeConfiguration(b);
  writeBulletinMenu(b);
  Output hidden = openOutput(b.options.out + "/Quorvale.D1");
  hidden.line(kSysop);
  closeOutput(hidden);
  // The operator leaves one file out (entered in lower case: list lines are
  // upper-cased before they are compared) and one bulletin.
  Output files = openOutput(b.options.out + "/Quorvale.D2");
  // The first file is the one skewed picks most often, so leaving it out has a visible effect on
  // the counts.
  std::string excluded = b.files.empty() ? "" : b.files[0];
  for (char& c : excluded) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (!excluded.empty()) files.line(excluded);
  closeOutput(files);
  Output bulletins = openOutput(b.options.out + "/Quorvale.D5");
  bulletins.line("   7");
  closeOutput(bulletins);

  Output log = openOutput(b.options.out + "/TRIBBS/MWORK/CALLERS.LOG");
  log.line("TriBBS caller log");
  log.line("Node 1 started at " + b.clock.date() + " " + b.clock.time() + ".");
  log.line("****************************************");
  // A fraction works too: 0.5 gives 524288 bytes.
  const std::uint64_t target = static_cast<std::uint64_t>(b.options.sizeMb * 1024 * 1024);
  std::uint64_t calls = 0;
  // The size is checked between calls, so the log ends with a complete call and can pass the
  // target by part of one.
  while (log.size() < target) {
    writeCall(b, log);
    ++calls;
  }
  // Flushes the rest of the buffer, so log.written below is the full length of the file.
  closeOutput(log);
  std::printf("%s: %llu calls, %llu bytes of caller log, %zu users\n", b.options.out.c_str(),
              static_cast<unsigned long long>(calls), static_cast<unsigned long long>(log.written),
              b.users.size());
  return 0;
}
