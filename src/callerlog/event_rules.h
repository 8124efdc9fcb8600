// The event rules: the program's whole knowledge of the caller log. Every
// analysed line goes through the 28 rules of the table in their order; a
// line that satisfies several rules is counted by each.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/configuration.h"
#include "board/general_stats.h"
#include "callerlog/event_state.h"
#include "callerlog/extracts.h"
#include "callerlog/log_words.h"
#include "callerlog/night_logons.h"
#include "callerlog/progress.h"

namespace quorvale {

// Everything one analysis works on, from set-up to wrap-up: the analysis of
// the whole log, or of one piece of it into totals of its own.
struct CallerLogAnalysis {
  const Configuration& config;
  GeneralStats& stats;
  const DoorTitleIndex& doorTitles;
  const ExclusionLists& lists;
  Extracts extracts;
  CallTally tally{};
  AnalysisState state{};
  ProgressCounts progress{};
  ProgressLog shown{};  // console lines not yet shown
  PieceStart start{};
  // The highest and lowest value each general counter reached (from 0, for
  // a piece): a piece's counts fit the totals before it when both do.
  std::array<Count, kCounterCount> highest{};
  std::array<Count, kCounterCount> lowest{};
  std::string name{};    // the item name being built by a rule
  NightLogons logons{};  // for the history
};

constexpr int kEventRuleCount = 28;

// The rules that a line matched: bit n - 1 stands for rule n.
using RuleMask = std::uint32_t;
static_assert(kEventRuleCount <= 32, "a rule mask holds every rule");

// Applies rules 1 to 28 to the words of one line and returns the rules it
// matched. Rule 5 replaces word 3, and the later rules see the replaced
// word. A door start without the word "at" changes nothing and does not
// count as matched.
RuleMask applyRules(WordList& words, CallerLogAnalysis& analysis);

// The keywords of rule `number` (1 to 28), separated by single spaces, as
// the report of unrecognised lines names the rule.
std::string_view ruleKeywords(int number);

// Closes the call whose logoff line has "logged" at word r and "off" at
// word r + 1: the user line, the console, the general counters, the reset.
void closeCall(const WordList& words, int r, CallerLogAnalysis& analysis);

// Door and conference names keep at most 41 characters: a longer one is
// held for the console with its label and becomes its first 40 characters
// and its last.
void shortenName(std::string& name, std::string_view label, ProgressLog& shown);

// LOGON.BAT, NEWUSER.BAT and every door whose name begins with "SEC" are run
// by the board itself and are not counted as doors.
bool isSystemDoor(std::string_view doorName);

}  // namespace quorvale
