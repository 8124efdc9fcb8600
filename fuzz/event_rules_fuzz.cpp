// Fuzzes the word splitter and the event rules: every line of the input is
// split into words and goes through the 28 rules with one analysis, as the
// lines of a caller log do. Checked after each line: at most 30 words of at
// most 255 characters, each a piece of the line, the words joined by spaces
// giving back the line, and no count below zero that only ever grows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/configuration.h"
#include "callerlog/event_rules.h"
#include "callerlog/extracts.h"
#include "callerlog/log_words.h"
#include "common/console.h"
#include "common/failure.h"
#include "common/text.h"
#include "fs/files.h"
#include "fs/phase_context.h"
#include "scratch_directory.h"

namespace {

// These tests change files in place, as a tool outside a run would.
quorvale::Stage stage = quorvale::Stage::inPlace();

using namespace quorvale;

struct Setting {
  Configuration config;
  ExclusionLists lists;
  std::string console;
};

Setting& setting() {
  static Setting s;
  return s;
}

// The line without the spaces before its first word.
std::string_view withoutLeadingSpaces(std::string_view line) {
  std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

bool insideLine(std::string_view word, std::string_view line) {
  if (word.empty()) return true;
  return word.data() >= line.data() && word.data() + word.size() <= line.data() + line.size();
}

void checkWords(const WordList& words, std::string_view line) {
  FUZZ_CHECK(words.count >= 0 && words.count <= kMaxWords);
  std::string joined;
  for (int n = 1; n <= words.count; ++n) {
    std::string_view word = words.word(n);
    FUZZ_CHECK(word.size() <= kMaxText);
    FUZZ_CHECK(word.find(' ') == std::string_view::npos);
    FUZZ_CHECK(insideLine(word, line));
    if (n > 1) joined += ' ';
    joined += word;
  }
  FUZZ_CHECK(words.word(0).empty() && words.word(words.count + 1).empty());
  std::string_view rest = withoutLeadingSpaces(line);
  if (words.count < kMaxWords) {
    FUZZ_CHECK(rest == joined);
  } else {
    FUZZ_CHECK(rest.substr(0, joined.size()) == joined);
    FUZZ_CHECK(rest.size() == joined.size() || rest[joined.size()] == ' ');
  }
}

// Counts that nothing but additions of 1 change. The door tally and the
// minutes are left out: a return from a system door takes a door back off,
// and a time word such as "-5:00" reads as a negative hour.
void checkCounts(const CallerLogAnalysis& a) {
  const CallTally& t = a.tally;
  for (Count value :
       {t.uploads, t.downloads, t.messages, t.pages, t.bulletins, t.questionnaires, t.hangups}) {
    FUZZ_CHECK(value >= 0);
  }
  FUZZ_CHECK(t.calls == 0 || t.calls == 1);
  for (int n = 1; n <= kCounterCount; ++n) {
    if (n == kDoorsUsed || n == kOnlineMinutesTotal || n == kDoorMinutesTotal) continue;
    FUZZ_CHECK(counter(a.stats, n) >= 0);
  }
  for (Count value : a.stats.speedCounts) FUZZ_CHECK(value >= 0);
  for (Count value : a.stats.hourCounts) FUZZ_CHECK(value >= 0);
  for (Count value : a.state.bulletinReads) FUZZ_CHECK(value >= 0);
  FUZZ_CHECK(a.progress.usersProcessed >= 0 && a.progress.newUsers >= 0);
  FUZZ_CHECK(a.stats.firstDate.size() <= kFirstDateLength);
  FUZZ_CHECK(a.stats.lastDate.size() <= kLastDateLength);
  FUZZ_CHECK(a.state.currentDoorName.size() <= 41);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorvale::fuzzing::makeScratchDirectory();
  quorvale::fuzzing::ScratchVisit visit;
  Setting& s = setting();
  console::captureInto(&s.console);
  // Door pairs, one of them naming a system door, and an entry on every
  // exclusion list, so that translation and every membership test are reached.
  s.config = parseConfiguration(TextReader::fromBytes(
      std::string(quorvale::fuzzing::kBoardHeadLines) +
      "lord\r\nLegend of the Red Dragon\r\nGAME.BAT\r\nSECURITY CHECK\r\nLONG\r\n" +
      std::string(60, 'L') + "\r\n"));
  replaceFile(stage, "Quorvale.D1", "JOHN DOE\r\nInvalid Logon\r\n");
  replaceFile(stage, "Quorvale.D2", "file.zip\r\n");
  replaceFile(stage, "Quorvale.D3", "Legend of the Red Dragon\r\n");
  replaceFile(stage, "Quorvale.D4", "Main Board\r\n");
  replaceFile(stage, "Quorvale.D5", "3\r\n 7\r\nseven\r\n");
  s.lists = loadExclusionLists(stage);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setting& s = setting();
  quorvale::fuzzing::ScratchVisit visit;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  try {
    GeneralStats stats;
    DoorTitleIndex titles = indexDoorTitles(s.config);
    CallerLogAnalysis analysis{s.config, stats, titles, s.lists, openExtracts(stage)};
    // Lines as the reader gives them: no line end inside, at most 255 characters.
    while (!input.empty()) {
      std::size_t end = input.find_first_of("\r\n");
      std::string line(leading(input.substr(0, end), kMaxText));
      input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);

      WordList words = splitWords(line);
      checkWords(words, line);
      applyRules(words, analysis);
      FUZZ_CHECK(words.count <= kMaxWords);
      for (int n = 1; n <= words.count; ++n) FUZZ_CHECK(insideLine(words.word(n), line));
      checkCounts(analysis);
      s.console.clear();
    }
  } catch (const Failure& failure) {
    // Nothing a few kilobytes of log can hold makes the rules fail.
    std::fprintf(stderr, "unexpected failure: %s\n", failure.what());
    std::abort();
  }
  return 0;
}
