#include "callerlog/event_rules.h"

#include <algorithm>
#include <array>

#include "common/text.h"

namespace quorvale {

namespace {

enum class Effect {
  kLogon,         // rule 1
  kTally,         // a count of the current call + 1
  kCounter,       // a general counter + 1
  kDownload,      // rule 5
  kDoorStart,     // rule 6
  kDoorReturn,    // rule 7
  kMessage,       // rule 8
  kBulletinRead,  // rule 9
  kNewUser,       // rule 11
  kLogoff,        // rule 28
};

// A rule matches when words 1 and 2 (and 3, when given) equal its keywords;
// a rule with a last position matches instead at every r from 2 to that
// position where word r and word r + 1 equal its first two keywords (the
// position keeps every word the rule reads within the 30 of a line).
struct EventRule {
  int number;
  std::string_view first;
  std::string_view second;
  std::string_view third;
  Effect effect;
  Count CallTally::*tallyField = nullptr;  // kTally
  int counterNumber = 0;                   // kCounter
  int lastPosition = 0;
};

constexpr EventRule kEventRules[] = {
    {1, "logged", "on", "", Effect::kLogon, nullptr, 0, 24},
    {2, "Uploaded", "file:", "", Effect::kTally, &CallTally::uploads},
    {3, "Uploaded", "to", "", Effect::kTally, &CallTally::uploads},
    {4, "Uploaded", "bad", "", Effect::kCounter, nullptr, kBadUploads},
    {5, "Downloaded", "file:", "", Effect::kDownload},
    {6, "Executed", "door:", "", Effect::kDoorStart},
    {7, "Returned", "from", "", Effect::kDoorReturn},
    {8, "Entered", "message", "", Effect::kMessage},
    {9, "Read", "Bulletin", "", Effect::kBulletinRead},
    {10, "Filled", "out", "questionnaire:", Effect::kTally, &CallTally::questionnaires},
    {11, "NEW", "USER", "added:", Effect::kNewUser},
    {12, "Incorrect", "password", "", Effect::kCounter, nullptr, kIncorrectPasswords},
    {13, "Caller", "was", "previously", Effect::kCounter, nullptr, kLockedOrDeletedUsers},
    {14, "Chat", "started", "", Effect::kCounter, nullptr, kSysopChats},
    {15, "Keyboard", "input", "", Effect::kCounter, nullptr, kKeyboardTimeOuts},
    {16, "Requested", "chat.", "", Effect::kTally, &CallTally::pages},
    {17, "Loss", "of", "", Effect::kTally, &CallTally::hangups},
    {18, "Tried", "to", "enter", Effect::kCounter, nullptr, kDuplicatedMessages},
    {19, "Edited", "user", "", Effect::kCounter, nullptr, kEditsUserBase},
    {20, "Edited", "file", "", Effect::kCounter, nullptr, kEditsFileBase},
    {21, "Edited", "message", "", Effect::kCounter, nullptr, kEditsMessageBase},
    {22, "Edited", "events.", "", Effect::kCounter, nullptr, kEditsEventsBase},
    {23, "Viewed", "CALLERS.LOG.", "", Effect::kCounter, nullptr, kViewedCallerLogs},
    {24, "Sorted", "File", "", Effect::kCounter, nullptr, kSortedFileLists},
    {25, "Packed", "User", "", Effect::kCounter, nullptr, kPackedUsersBase},
    {26, "Moved", "file:", "", Effect::kCounter, nullptr, kMovedFiles},
    {27, "Removed", "File:", "", Effect::kCounter, nullptr, kRemovedFiles},
    {28, "logged", "off", "", Effect::kLogoff, nullptr, 0, 26},
};

// What a logoff adds to the general counters, in this order.
struct CallTotal {
  Count CallTally::*field;
  int counterNumber;
};

constexpr CallTotal kCallTotals[] = {
    {&CallTally::uploads, kUploadsCompleted},
    {&CallTally::downloads, kDownloadsCompleted},
    {&CallTally::doors, kDoorsUsed},
    {&CallTally::messages, kMessagesEntered},
    {&CallTally::pages, kUsersPaged},
    {&CallTally::hangups, kDropCarriers},
    {&CallTally::bulletins, kBulletinsRead},
    {&CallTally::questionnaires, kQuestionnairesUsed},
    {&CallTally::onlineMinutes, kOnlineMinutesTotal},
};

constexpr std::size_t kMaxItemName = 41;
constexpr std::size_t kMaxUserName = 30;

const char* tallyName(Count CallTally::*field) {
  for (const TallyField& entry : kTallyOrder) {
    if (entry.field == field) return entry.name;
  }
  return "count of the current call";
}

// The names of what overflowed are looked up only when something does.
void addToCounter(CallerLogAnalysis& a, int number, Count value) {
  Count& count = counter(a.stats, number);
  Count sum;
  if (__builtin_add_overflow(count, value, &sum)) {
    failCountOverflow(count, value, counterName(number));
  }
  count = sum;
  std::size_t slot = static_cast<std::size_t>(number - 1);
  if (sum > a.highest[slot]) a.highest[slot] = sum;
  if (sum < a.lowest[slot]) a.lowest[slot] = sum;
}

void addToTally(CallTally& tally, Count CallTally::*field, Count value) {
  Count& count = tally.*field;
  Count sum;
  if (__builtin_add_overflow(count, value, &sum)) failCountOverflow(count, value, tallyName(field));
  count = sum;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

inline bool same(std::string_view word, std::string_view keyword) {
  return sameWord(word, keyword);
}

constexpr std::size_t kRuleCount = sizeof kEventRules / sizeof kEventRules[0];
static_assert(kRuleCount == kEventRuleCount);

// Rule n stands in row n, so that a rule's bit and its row agree.
constexpr bool rulesInTheirRows() {
  for (std::size_t i = 0; i < kRuleCount; ++i) {
    if (kEventRules[i].number != static_cast<int>(i) + 1) return false;
  }
  return true;
}
static_assert(rulesInTheirRows());

// Rules 1 and 28 may match anywhere after word 1 and stand first and last
// in the table; every rule between them is keyed by word 1, and the rules
// that share a first keyword stand together. So a line needs rule 1, the
// one slice of rules whose first keyword is its word 1, and rule 28, in
// that order, which is the order of the table.
constexpr bool tableIsSliced() {
  if (kEventRules[0].lastPosition == 0 || kEventRules[kRuleCount - 1].lastPosition == 0) {
    return false;
  }
  for (std::size_t i = 1; i + 1 < kRuleCount; ++i) {
    if (kEventRules[i].lastPosition != 0) return false;
    for (std::size_t j = i + 2; j + 1 < kRuleCount; ++j) {
      if (kEventRules[j].first == kEventRules[i].first &&
          kEventRules[j - 1].first != kEventRules[i].first) {
        return false;
      }
    }
  }
  return true;
}
static_assert(tableIsSliced(), "rules sharing a first keyword must stand together");

struct RuleSlice {
  std::string_view keyword;  // empty: a free slot
  std::size_t begin = 0;
  std::size_t end = 0;
};

constexpr std::size_t kSlots = 64;

constexpr std::size_t slotOf(std::string_view word) {
  return (word.size() * 7 + static_cast<unsigned char>(word.front()) * 3 +
          static_cast<unsigned char>(word.back())) %
         kSlots;
}

struct FirstWordIndex {
  RuleSlice slots[kSlots];
};

constexpr FirstWordIndex buildFirstWordIndex() {
  FirstWordIndex index;
  for (std::size_t i = 1; i + 1 < kRuleCount;) {
    std::size_t end = i;
    while (end + 1 < kRuleCount && kEventRules[end].first == kEventRules[i].first) ++end;
    std::size_t slot = slotOf(kEventRules[i].first);
    while (!index.slots[slot].keyword.empty()) slot = (slot + 1) % kSlots;
    index.slots[slot] = RuleSlice{kEventRules[i].first, i, end};
    i = end;
  }
  return index;
}

constexpr FirstWordIndex kFirstWordIndex = buildFirstWordIndex();

// The slice of the rules keyed by `word`, or nothing.
const RuleSlice* rulesKeyedBy(std::string_view word) {
  if (word.empty()) return nullptr;
  for (std::size_t slot = slotOf(word); !kFirstWordIndex.slots[slot].keyword.empty();
       slot = (slot + 1) % kSlots) {
    if (same(word, kFirstWordIndex.slots[slot].keyword)) return &kFirstWordIndex.slots[slot];
  }
  return nullptr;
}

void logon(const WordList& words, int r, CallerLogAnalysis& a) {
  std::string_view date = words.word(r + 3);
  std::string_view time = words.word(r + 4);
  std::string_view speed = words.word(r + 6);
  addToCounter(a, kLogons, 1);
  bool local = same(speed, "0");
  if (local) addToCounter(a, kLocalLogons, 1);
  const std::array<std::string, kSpeedRows>& rows = speedWords();
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (same(speed, rows[k])) {
      increase(a.stats.speedCounts[k], 1, kSpeedCountName);
      break;
    }
  }
  if (a.stats.firstDate.empty()) {
    std::string first(date);
    first += ' ';
    first += time;
    a.stats.firstDate = leading(first, kFirstDateLength);
  }
  LogTime at = parseLogTime(time);
  a.state.logonHour = at.hour;
  a.state.logonMinute = at.minute;
  noteSet(a.start, StatePart::kLogon);
  int remoteHour = -1;
  if (!local && time.size() >= 2 && isDigit(time[0]) && isDigit(time[1])) {
    int hour = (time[0] - '0') * 10 + (time[1] - '0');
    if (hour < kHours) {
      increase(a.stats.hourCounts[static_cast<std::size_t>(hour)], 1, kHourCountName);
      remoteHour = hour;
    }
  }
  noteLogon(a.logons, date, time, speed, remoteHour);
}

void download(WordList& words, CallerLogAnalysis& a) {
  addToTally(a.tally, &CallTally::downloads, 1);
  std::string_view fileName = withoutLastCharacter(words.word(3));
  words.replace(3, fileName);
  if (!isExcludedDownload(a.lists, fileName)) writeDownloadLine(a.extracts, fileName);
}

// Returns false, having changed nothing, when the line holds no start time.
bool doorStart(const WordList& words, CallerLogAnalysis& a) {
  // Words past the line's last are empty, so the search ends there.
  int at = 0;
  int stop = words.count < kMaxWords ? words.count + 1 : kMaxWords;
  for (int p = 3; p < stop; ++p) {
    if (same(words.word(p), "at")) {
      at = p;
      break;
    }
  }
  if (at == 0) return false;  // no start time within the line
  addToTally(a.tally, &CallTally::doors, 1);
  joinWords(a.name, words, 3, at - 1);
  LogTime start = parseLogTime(words.word(at + 1));
  a.state.doorStartHour = start.hour;
  a.state.doorStartMinute = start.minute;
  a.state.currentDoorName = translateDoorName(a.doorTitles, a.name);
  noteSet(a.start, StatePart::kDoor);
  shortenName(a.state.currentDoorName, "Invalid Door Name:", a.shown);
  return true;
}

void doorReturn(const WordList& words, CallerLogAnalysis& a) {
  noteRead(a.start, StatePart::kDoor);
  LogTime start{a.state.doorStartHour, a.state.doorStartMinute};
  Count minutes = minutesBetween(start, parseLogTime(words.word(5)));
  const std::string& door = a.state.currentDoorName;
  if (isSystemDoor(door)) {
    minutes = 0;
    addToTally(a.tally, &CallTally::doors, -1);
  } else {
    if (minutes == 0) minutes = 1;
    if (!isExcludedDoor(a.lists, door)) writeDoorLine(a.extracts, door, minutes);
  }
  addToCounter(a, kDoorMinutesTotal, minutes);
}

void message(const WordList& words, CallerLogAnalysis& a) {
  addToTally(a.tally, &CallTally::messages, 1);
  // Word 5 and every later word that is not empty, joined by spaces; when
  // none of the later words is empty, that is the line from word 5 on.
  bool noneEmpty = true;
  for (int p = 6; p <= words.count && noneEmpty; ++p) noneEmpty = !words.word(p).empty();
  if (noneEmpty) {
    joinWords(a.name, words, 5, words.count);
  } else {
    a.name.assign(words.word(5));
    for (int p = 6; p <= words.count; ++p) {
      std::string_view word = words.word(p);
      if (word.empty()) continue;
      a.name += ' ';
      a.name += word;
    }
  }
  if (!a.name.empty()) a.name.pop_back();
  shortenName(a.name, "Invalid Conference Name:", a.shown);
  if (!isExcludedConference(a.lists, a.name)) writeConferenceLine(a.extracts, a.name);
}

void bulletinRead(const WordList& words, CallerLogAnalysis& a) {
  Count number = countOrZero(withoutLastCharacter(words.word(4)));
  if (!isExcludedBulletin(a.lists, number) && number >= 1 && number <= kBulletinSlots) {
    increase(a.state.bulletinReads[static_cast<std::size_t>(number - 1)], 1,
             "reads of a bulletin in this run");
  }
  addToTally(a.tally, &CallTally::bulletins, 1);
}

void newUser(CallerLogAnalysis& a) {
  addToCounter(a, kNewUsersAdded, 1);
  increase(a.progress.newUsers, 1, "new users of this run");
  a.state.newUserMark = true;
}

constexpr RuleMask ruleBit(int number) {
  return RuleMask{1} << (number - 1);
}

// Applies a rule whose keywords the line holds; returns the rule's bit, or
// 0 when the rule found nothing to count (a door start without a time).
RuleMask apply(const EventRule& rule, WordList& words, int r, CallerLogAnalysis& a) {
  switch (rule.effect) {
    case Effect::kLogon:
      logon(words, r, a);
      break;
    case Effect::kTally:
      addToTally(a.tally, rule.tallyField, 1);
      break;
    case Effect::kCounter:
      addToCounter(a, rule.counterNumber, 1);
      break;
    case Effect::kDownload:
      download(words, a);
      break;
    case Effect::kDoorStart:
      if (!doorStart(words, a)) return 0;
      break;
    case Effect::kDoorReturn:
      doorReturn(words, a);
      break;
    case Effect::kMessage:
      message(words, a);
      break;
    case Effect::kBulletinRead:
      bulletinRead(words, a);
      break;
    case Effect::kNewUser:
      newUser(a);
      break;
    case Effect::kLogoff:
      closeCall(words, r, a);
      break;
  }
  return ruleBit(rule.number);
}

// Tests one rule on the words of a line and applies it where it matches;
// returns the rule's bit when it matched at least once.
RuleMask tryRule(const EventRule& rule, WordList& words, CallerLogAnalysis& a) {
  RuleMask matched = 0;
  if (rule.lastPosition > 0) {
    int last = rule.lastPosition < words.count - 1 ? rule.lastPosition : words.count - 1;
    for (int r = 2; r <= last; ++r) {
      if (same(words.word(r), rule.first) && same(words.word(r + 1), rule.second)) {
        matched |= apply(rule, words, r, a);
      }
    }
  } else if (same(words.word(1), rule.first) && same(words.word(2), rule.second) &&
             (rule.third.empty() || same(words.word(3), rule.third))) {
    matched = apply(rule, words, 0, a);
  }
  return matched;
}

// Rules 1 and 28 have the same first keyword.
static_assert(kEventRules[0].first == kEventRules[kRuleCount - 1].first);

// Whether any of words 2 to `last` is `keyword`.
bool holdsWord(const WordList& words, std::string_view keyword, int last) {
  int stop = last < words.count ? last : words.count;
  for (int r = 2; r <= stop; ++r) {
    if (same(words.word(r), keyword)) return true;
  }
  return false;
}

}  // namespace

RuleMask applyRules(WordList& words, CallerLogAnalysis& analysis) {
  RuleMask matched = 0;
  const EventRule& first = kEventRules[0];
  const EventRule& last = kEventRules[kRuleCount - 1];
  // Most lines hold no word "logged" after word 1 and so cannot match rule
  // 1 or 28: one look at their words settles both.
  bool logged = holdsWord(words, first.first, std::max(first.lastPosition, last.lastPosition));
  if (logged) matched |= tryRule(first, words, analysis);
  if (const RuleSlice* slice = rulesKeyedBy(words.word(1))) {
    // Word 1 is the slice's keyword: only words 2 and 3 are left to compare.
    std::string_view word2 = words.word(2);
    for (std::size_t i = slice->begin; i < slice->end; ++i) {
      const EventRule& rule = kEventRules[i];
      if (same(word2, rule.second) && (rule.third.empty() || same(words.word(3), rule.third))) {
        matched |= apply(rule, words, 0, analysis);
      }
    }
  }
  // Rule 5 replaces word 3, and rule 28 sees the replaced word.
  if (logged || words.word3Replaced) {
    matched |= tryRule(last, words, analysis);
  }
  return matched;
}

std::string_view ruleKeywords(int number) {
  static const std::array<std::string, kRuleCount> keywords = [] {
    std::array<std::string, kRuleCount> joined;
    for (const EventRule& rule : kEventRules) {
      std::string& text = joined[static_cast<std::size_t>(rule.number - 1)];
      for (std::string_view word : {rule.first, rule.second, rule.third}) {
        if (word.empty()) continue;
        if (!text.empty()) text += ' ';
        text += word;
      }
    }
    return joined;
  }();
  return keywords.at(static_cast<std::size_t>(number - 1));
}

void closeCall(const WordList& words, int r, CallerLogAnalysis& analysis) {
  CallerLogAnalysis& a = analysis;
  std::string& name = a.name;
  joinWords(name, words, 1, r - 1);
  a.tally.calls = 1;
  noteRead(a.start, StatePart::kLogon);
  LogTime logon{a.state.logonHour, a.state.logonMinute};
  a.tally.onlineMinutes = minutesBetween(logon, parseLogTime(words.word(r + 4)));
  if (name.size() > kMaxUserName) name = "Invalid Logon";
  bool hidden = isHiddenUser(a.lists, name);
  if (!hidden) writeUserLine(a.extracts, name, a.tally);
  increase(a.progress.usersProcessed, 1, "users processed in this run");
  if (a.state.newUserMark) writeNewUser(a.extracts, name);
  holdUser(a.shown, name, a.state.newUserMark, hidden);
  for (const CallTotal& total : kCallTotals)
    addToCounter(a, total.counterNumber, a.tally.*total.field);
  std::string& last = a.stats.lastDate;
  joinWords(last, words, r + 3, r + 4);
  if (last.size() > kLastDateLength) last.resize(kLastDateLength);
  a.tally = CallTally{};
  a.tally.calls = 1;
  a.state.newUserMark = false;
}

void shortenName(std::string& name, std::string_view label, ProgressLog& shown) {
  if (name.size() <= kMaxItemName) return;
  holdLongName(shown, label, name);
  char lastCharacter = name.back();
  name.resize(kMaxItemName - 1);
  name += lastCharacter;
}

bool isSystemDoor(std::string_view doorName) {
  return sameWord(doorName, "LOGON.BAT") || doorName.starts_with("SEC") ||
         sameWord(doorName, "NEWUSER.BAT");
}

}  // namespace quorvale
