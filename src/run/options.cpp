/*
 * Turns the command line into an Options value or a one-line reason for refusing it, and writes
 * the help and version texts. One table of option rows drives both: parseCommandLine builds
 * getopt_long's short and long lists from it, finds the row of a returned value and calls that
 * row's apply, while rejectedOption and helpText read the same rows. Parsing stops at the first
 * error, and the rules between options are checked after the last argument. getopt keeps its state
 * in globals, so two parses must not run at the same time.
 */
#include "run/options.h"

#include <getopt.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "board/version.h"
#include "history/history_report.h"
#include "run/switches.h"

namespace quorvale {

namespace {

// One GNU option: its names, whether it takes a value, its help and what it
// sets. `apply` returns the reason when the value cannot be used.
struct OptionRule {
  // Without the dashes, which displayName puts in front.
  const char* longName;
  char shortName;         // 0: none
  int argument;           // no_argument, required_argument or optional_argument
  const char* valueName;  // shown in --help ("DIR"); nullptr: no value
  const char* help;       // "\n" starts a continuation line
  // `value` is getopt's optarg. It is null when no value was given, so a row with
  // optional_argument has to test for that. An empty string back means the option was accepted.
  std::string (*apply)(Options& options, const char* value);
};

// The apply of an option that only switches something on.
template <bool Options::*flag>
std::string setFlag(Options& options, const char*) {
  // No option clears a flag again, so giving one twice is the same as once.
  options.*flag = true;
  return "";
}

// The apply of an option whose value is kept as given.
template <std::string Options::*field>
std::string setText(Options& options, const char* value) {
  // A later use of the option replaces an earlier one. An empty value, as in "--directory=", is
  // accepted and equals the option not being given.
  options.*field = value;
  return "";
}

// Stores a mapping only when parseDriveMapping accepts the value and has filled in both parts.
std::string applyDrive(Options& options, const char* value) {
  char drive;
  std::string directory;
  if (!parseDriveMapping(value, drive, directory)) {
    return std::string("--drive ") + value + ": expected a value such as C:=/srv/dos/c";
  }
  // Stored by drive letter, so a second mapping of the same drive replaces the first.
  options.drives[drive] = directory;
  return "";
}

// A whole number from 1 to `most`, for the value of `option`.
std::string parsePositive(const char* option, const char* value, std::uint64_t most,
                          std::uint64_t& result) {
  std::uint64_t number = 0;
  const char* end = value + std::strlen(value);
  auto [stop, error] = std::from_chars(value, end, number);
  // from_chars stops at the first character that is no digit, so `stop` must have reached the end:
  // "1k" reads 1, stops at the k and is refused. An empty value or "-1" gives no number at all,
  // and 18446744073709551616 overflows; both come back as an error code.
  if (error != std::errc() || stop != end || number == 0 || number > most) {
    return std::string(option) + " " + value + ": expected a whole number from 1 to " +
           std::to_string(most);
  }
  // Written only on success; a refused value leaves the caller's variable as it was.
  result = number;
  return "";
}

// Also keeps the number small enough for the narrowing to unsigned in the --jobs row.
constexpr std::uint64_t kMostJobs = 1024;

// GNU's words for --color=WHEN.
struct ColourWord {
  const char* word;
  ColourMode mode;
};
// The first word of each line is the one that applyColour's error message names; the others are
// accepted without being listed there.
static const ColourWord kColourWords[] = {
    {"always", ColourMode::kAlways}, {"yes", ColourMode::kAlways}, {"force", ColourMode::kAlways},
    {"never", ColourMode::kNever},   {"no", ColourMode::kNever},   {"none", ColourMode::kNever},
    {"auto", ColourMode::kAuto},     {"tty", ColourMode::kAuto},   {"if-tty", ColourMode::kAuto},
};

std::string applyColour(Options& options, const char* value) {
  // "--color" alone arrives as null. "--color=" arrives as an empty string instead, matches no
  // word below and is refused.
  if (value == nullptr) {
    options.colour = ColourMode::kAlways;
    return "";
  }
  for (const ColourWord& word : kColourWords) {
    // The whole word has to match, letter case included: "Always" is refused.
    if (std::strcmp(word.word, value) == 0) {
      options.colour = word.mode;
      return "";
    }
  }
  return std::string("invalid argument '") + value +
         "' for '--color'; valid arguments are 'always', 'never' and 'auto'";
}

// In the order --help lists them.
static const OptionRule kOptionRules[] = {
    {"directory", 'C', required_argument, "DIR",
     "run as if started in DIR (the directory of QUORVALE.CFG)", setText<&Options::directory>},
    {"check", 0, no_argument, nullptr,
     "check the board for a run with the switches given,\ntouching nothing: show each "
     "path that QUORVALE.CFG\nnames, the host path it leads to and whether it is\nthere "
     "(or will be created by a run); exit 0 when a\nrun would start, 2 otherwise (the "
     "problems on\nstandard error)",
     setFlag<&Options::check>},
    {"drive", 0, required_argument, "X:=DIR",
     "map DOS drive X: (as used in QUORVALE.CFG) to a directory", applyDrive},
    {"quiet", 'q', no_argument, nullptr,
     "write nothing on standard output (errors and warnings\nstill go to standard error)",
     setFlag<&Options::quiet>},
    {"jobs", 'j', required_argument, "N",
     "run the analysis and the phases after it on N threads\n(default: every CPU the process may "
     "use; "
     "1: all on\none thread); the files and the console are the same\nfor every N",
     [](Options& o, const char* v) {
       // A 64-bit local, because parsePositive works in that width and Options::jobs is narrower.
       std::uint64_t jobs = 0;
       // The reason names "--jobs" even when the option was typed as -j.
       std::string reason = parsePositive("--jobs", v, kMostJobs, jobs);
       // Runs after a refusal too. `jobs` is still 0 then, and the returned reason ends the parse.
       o.jobs = static_cast<unsigned>(jobs);
       return reason;
     }},
    {"chunk-bytes", 0, required_argument, "N",
     "a testing aid: analyse the caller log in pieces of\nabout N bytes, cut at entry "
     "boundaries (default:\n1 MiB); the result is the same for every N",
     [](Options& o, const char* v) {
       // With the full 64-bit range allowed, what is left to refuse is 0, text that is no number
       // and overflow.
       return parsePositive("--chunk-bytes", v, UINT64_MAX, o.chunkBytes);
     }},
    {"recount", 0, no_argument, nullptr,
     "with /A, count the caller log from its first byte,\neven where earlier runs counted it "
     "(what was handed\nover is not handed over again)",
     setFlag<&Options::recount>},
    {"rotate", 0, no_argument, nullptr,
     "as the last step of the run, remove from the analysed\ncaller log the bytes that were "
     "counted and handed\nover (a Ctrl-Z that ended the reading with them);\nwhat was "
     "written after them stays",
     setFlag<&Options::rotate>},
    {"timings", 0, no_argument, nullptr,
     "after the run, write the wall time of the set-up, of each\nphase that ran and of the "
     "housekeeping to standard error",
     setFlag<&Options::timings>},
    {"show", 0, required_argument, "FILE",
     "show the bulletin file FILE as a caller sees it and exit:\n"
     "on a terminal with its colours, screen clearing and\n"
     "more-prompts (a key goes on, q quits), else as plain\n"
     "text; reads nothing else and starts no run",
     [](Options& o, const char* v) {
       // getopt accepts "--show=" as having a value. An empty name could not be told from --show
       // not being given, so it is refused here.
       if (*v == '\0') return std::string("option '--show' requires a file name");
       o.showFile = v;
       return std::string();
     }},
    {"color", 0, optional_argument, "WHEN",
     "colour the output (--show and the console): never,\n"
     "always, or auto (the default: only on a terminal);\n"
     "--color alone means always",
     applyColour},
    {"json", 0, required_argument, "FILE",
     "after a complete run, write every total of the board to\nFILE as one JSON document "
     "(replaced whole; see doc/json.md)",
     [](Options& o, const char* v) {
       // exportRuleBroken reads an empty `json` as no export asked for, so an empty name must not
       // get through.
       if (*v == '\0') return std::string("option '--json' needs a file name");
       o.json = v;
       return std::string();
     }},
    {"html", 0, required_argument, "DIR",
     "after a complete run, write the bulletins as a web site\n(index.html, a page and PNG "
     "pictures per bulletin)\ninto DIR, replacing it as a whole",
     [](Options& o, const char* v) {
       // Refused for the same reason as an empty --json: an empty directory counts as no export.
       if (*v == '\0') return std::string("option '--html' needs a directory name");
       o.htmlDirectory = v;
       return std::string();
     }},
    {"history", 0, optional_argument, "UNIT",
     "print the history of the nights (Quorvale.sqlite, see\ndoc/history.md) newest first and "
     "exit: calls, new users,\nuploads, downloads, messages, door minutes and minutes\nonline "
     "per night, or per week or month with\n--history=week or --history=month; aligned on a\n"
     "terminal, separated by tabs otherwise; touches nothing",
     [](Options& o, const char* v) {
       // "--history" alone is stored as "night", since an empty field means that no history was
       // asked for.
       std::string unit = v != nullptr ? v : "night";
       // The parsed unit serves as a check only; what is kept is the text.
       if (!parseHistoryUnit(unit)) {
         return "invalid argument '" + unit +
                "' for '--history'; valid arguments are 'night', 'week' and 'month'";
       }
       o.history = unit;
       return std::string();
     }},
    {"since", 0, required_argument, "DATE|Nd",
     "with --history, only the nights counted from DATE\n(YYYY-MM-DD) on, or in the last N days",
     [](Options& o, const char* v) {
       // Tests whether the value can be read. The text is stored unconverted, so "7d" stays "7d"
       // in the options.
       if (!parseSince(v, 0)) {
         return std::string("--since ") + v +
                ": expected a date YYYY-MM-DD or a number of days "
                "such as 7d";
       }
       o.since = v;
       return std::string();
     }},
    {"no-run", 0, no_argument, nullptr,
     "start no run: make the exports (--json, --html) from the\nboard as it is now, touching "
     "none of its files",
     setFlag<&Options::noRun>},
    {"unrecognised", 0, required_argument, "FILE",
     "after the run, write to FILE the caller-log lines that no\nevent rule matched, the "
     "lines not analysed and a count of\nthe lines each rule matched; the counts also go "
     "in one\nline to standard error (with --quiet only when some\nline matched no rule)",
     setText<&Options::unrecognised>},
    {"help", 'h', no_argument, nullptr, "show this text and exit", setFlag<&Options::help>},
    {"version", 'V', no_argument, nullptr, "show the version and exit", setFlag<&Options::version>},
};

// Lies above every character code, so a row without a short name cannot collide with an option
// letter, with the 1 of a plain argument or with getopt's '?' and ':'.
constexpr int kLongOnly = 256;  // getopt values of rows without a short name: 256 + row

// Taken from the table itself, so a new row is counted without a change here.
constexpr std::size_t kRuleCount = sizeof kOptionRules / sizeof kOptionRules[0];

// The inverse of valueOf. Do not ask it about 0: that equals the shortName of the rows without a
// letter, and the first of them would be returned. rejectedOption tests for 0 first.
const OptionRule* ruleForValue(int value) {
  // There is no upper bound check, because values from 256 up come from valueOf and so belong to a
  // row.
  if (value >= kLongOnly) return &kOptionRules[value - kLongOnly];
  for (const OptionRule& rule : kOptionRules) {
    if (rule.shortName == value) return &rule;
  }
  // A letter that no row has, such as the x of "-x".
  return nullptr;
}

// The number getopt_long returns for a row, the same for its long and short form: 'q' for --quiet,
// and 257 for --check, which has no letter and is row 1. It depends on the order of the table, so
// it must not be kept anywhere as a constant.
int valueOf(std::size_t row) {
  const OptionRule& rule = kOptionRules[row];
  return rule.shortName != 0 ? rule.shortName : kLongOnly + static_cast<int>(row);
}

std::string displayName(const OptionRule& rule) {
  return std::string("--") + rule.longName;
}

// The name an option was given under: "--name" when typed long, else "-c".
std::string typedName(const char* argument, int value) {
  // Not tested for null: getopt reports a missing value only for an option it knows, so `value`
  // belongs to a row.
  const OptionRule* rule = ruleForValue(value);
  // An abbreviated long option is shown under its full name.
  if (std::string_view(argument).starts_with("--") || rule->shortName == 0) {
    return displayName(*rule);
  }
  return std::string("-") + rule->shortName;
}

// The reason for an argument that getopt_long did not accept: an unknown
// option, an abbreviation that fits several, or a value where none goes.
std::string rejectedOption(const char* argument, int value) {
  // `value` is getopt's optopt and tells the three cases apart: 0 for a long name that fits no row
  // or several, a row's own value for a long option given a value it does not take, and the letter
  // itself for an unknown short option.
  std::string_view text = argument;
  bool longForm = text.starts_with("--");
  // `argument` can be the word before the bad one: in "-E3" getopt has not yet moved past the
  // cluster when it stops at the E. A short option is therefore judged by `value`, and the text
  // alone never decides.
  if (value != 0 && longForm && ruleForValue(value) != nullptr) {
    return "option '" + displayName(*ruleForValue(value)) + "' doesn't allow an argument";
  }
  // Names the one letter at fault, so "-qx" is reported as '-x'.
  if (value != 0) return std::string("unknown option '-") + static_cast<char>(value) + "'";
  // Drops a value, so "--bogus=1" is reported as '--bogus'.
  std::string_view name = text.substr(0, text.find('='));
  std::string candidates;
  int matches = 0;
  // getopt reports an unknown name and an ambiguous one alike, so the rows are searched again to
  // tell them apart and to list the candidates in table order.
  for (const OptionRule& rule : kOptionRules) {
    // The size test keeps out a name of just the two dashes, whose empty rest would be a prefix of
    // every row.
    if (name.size() > 2 && std::string_view(rule.longName).starts_with(name.substr(2))) {
      candidates += " '" + displayName(rule) + "'";
      ++matches;
    }
  }
  // "--d" fits two rows and gives: possibilities: '--directory' '--drive'.
  if (matches > 1) {
    return "option '" + std::string(name) + "' is ambiguous; possibilities:" + candidates;
  }
  return "unknown option '" + std::string(name) + "'";
}

// What --no-run needs: an export to make, and no switch of a run; what
// --history and --since need.
std::string exportRuleBroken(const Options& options) {
  // Help and version win over the rules below, so "--no-run --help" is accepted although it names
  // no export.
  if (options.help || options.version) return "";
  // Comes before the --history branch, which returns in every case.
  if (!options.since.empty() && options.history.empty()) {
    return "option '--since' needs '--history'";
  }
  // With --history the matter is settled here, and the rules of --no-run below are not applied.
  if (!options.history.empty()) {
    // Any switch is refused; the message names the first one typed.
    if (!options.switches.empty()) {
      return "option '--history' starts no run, so the switch '" + options.switches.front() +
             "' cannot be used with it";
    }
    return "";
  }
  if (!options.noRun) return "";
  // Tested before the switches, so "--no-run /A" is told about the missing export first.
  if (options.json.empty() && options.htmlDirectory.empty()) {
    return "option '--no-run' needs an export to make (--json FILE or --html DIR)";
  }
  if (!options.switches.empty()) {
    return "option '--no-run' starts no run, so the switch '" + options.switches.front() +
           "' cannot be used with it";
  }
  return "";
}

// Adds a DOS switch; false, with the reason, for an argument that is none.
bool takeSwitch(CommandLine& result, const char* argument) {
  // Used both for the arguments getopt hands back one by one and for those after "--", so the same
  // check covers both.
  if (!isRunSwitch(argument)) {
    result.error = std::string("unknown switch '") + argument + "'";
    // The one error that replaces the default hint: the line after it lists the switches instead.
    result.hint = kSwitchesHint;
    return false;
  }
  // Kept as typed, without a change of case: "/e3" stays "/e3".
  result.options.switches.emplace_back(argument);
  return true;
}

}  // namespace

// Builds getopt's two lists from the table, then handles the arguments from left to right. After
// an error the options hold whatever was taken before it, so a caller has to look at `error`
// before using them.
CommandLine parseCommandLine(int argc, char* const* argv) {
  CommandLine result;
  std::vector<option> longOptions;
  // "-": the DOS switches come back in their order as value 1; ":": a
  // missing value is told apart from an unknown option.
  std::string shortOptions = "-:";
  for (std::size_t row = 0; row < kRuleCount; ++row) {
    const OptionRule& rule = kOptionRules[row];
    // The null flag pointer makes getopt_long return the row's value instead of storing it
    // somewhere.
    longOptions.push_back({rule.longName, rule.argument, nullptr, valueOf(row)});
    // Appending a shortName of 0 would put a NUL into the string and hide every letter after it
    // from getopt.
    if (rule.shortName == 0) continue;
    shortOptions += rule.shortName;
    // A colon marks a required value and two an optional one. The present table gives "-:C:qj:hV".
    if (rule.argument == required_argument) shortOptions += ":";
    if (rule.argument == optional_argument) shortOptions += "::";
  }
  // getopt_long recognises the end of the list by a row of zeros.
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // The copy can be given the closing null pointer that `argv` may lack, as it does in the tests.
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  // getopt's position outlives a call. Without this, a second parse in the same process would go
  // on from where the last one ended.
  optind = 0;  // glibc: start afresh
  // Keeps getopt from printing messages of its own; the reasons go back in `error`.
  opterr = 0;
  int value;
  while ((value = getopt_long(argc, args.data(), shortOptions.c_str(), longOptions.data(),
                              nullptr)) != -1) {
    if (value == 1) {
      // Has to come before takeSwitch, which takes only what isRunSwitch accepts.
      if (std::strcmp(optarg, "/?") == 0) {
        result.options.help = true;
      } else if (!takeSwitch(result, optarg)) {
        return result;
      }
      continue;
    }
    // '?' is not among the short options, so getopt reports "-?" as an unknown option with optopt
    // '?'. This test must stay ahead of the general one below, which would make it an error.
    if (value == '?' && optopt == '?') {
      result.options.help = true;
      continue;
    }
    if (value == '?') {
      result.error = rejectedOption(args[optind - 1], optopt);
      return result;
    }
    // A required value takes the next word whatever it looks like, so it can be missing only at
    // the end of the command line.
    if (value == ':') {
      result.error = "option '" + typedName(args[optind - 1], optopt) + "' requires an argument";
      return result;
    }
    // 1, '?' and ':' are dealt with above, so the value belongs to a row and the lookup finds it.
    std::string reason = ruleForValue(value)->apply(result.options, optarg);
    if (!reason.empty()) {
      result.error = reason;
      return result;
    }
  }
  // After "--" every argument is a DOS switch.
  for (int i = optind; i < argc; ++i) {
    // Without a "--" getopt has already handed over every switch, optind equals argc and this loop
    // does nothing.
    if (!takeSwitch(result, args[i])) return result;
  }
  // Checked last because options may come in any order: the --json that --no-run needs may follow
  // it.
  result.error = exportRuleBroken(result.options);
  return result;
}

// The option lines come from the table. The switches, "/?" and "-?" have no row, so their lines
// are written by hand and must be kept in step with the parser.
std::string helpText() {
  std::string text =
      "Usage: quorvale [OPTION]... [/A] [/L] [/E1] [/E2] [/E3] [/E4] [/E5]\n"
      "Reads the TriBBS caller log named by QUORVALE.CFG in the current directory,\n"
      "keeps running totals in the data files there and writes the bulletins.\n"
      "\n"
      "Switches:\n"
      "  /A                  keep the totals of earlier runs (without it, every run\n"
      "                      starts from empty totals)\n"
      "  /L                  accepted and echoed; changes nothing\n"
      "  /E1 ... /E5         leave out the user, download, door, conference or\n"
      "                      bulletin statistics\n"
      "  /?                  show this text and exit\n"
      "Any other argument that is no option (or an option's value) stops with exit\n"
      "status 2 before anything is touched.\n"
      "\n"
      "Options:\n";
  // The column where the hand-written lines start their text as well; changing it means realigning
  // them.
  constexpr std::size_t kHelpColumn = 22;
  for (const OptionRule& rule : kOptionRules) {
    // Six characters in both cases, so the long names line up with or without a letter.
    std::string names = rule.shortName != 0 ? std::string("  -") + rule.shortName + ", " : "      ";
    names += displayName(rule);
    if (rule.valueName != nullptr) {
      // An optional value is shown in brackets, as in "--color[=WHEN]".
      names += rule.argument == optional_argument ? "[=" : "=";
      names += rule.valueName;
      if (rule.argument == optional_argument) names += "]";
    }
    // At least two spaces must separate the names from the help. "--drive=X:=DIR" with its indent
    // is 20 wide and just fits; "-C, --directory=DIR" comes to 21, so its help starts on the next
    // line.
    if (names.size() + 2 > kHelpColumn) {
      text += names + "\n" + std::string(kHelpColumn, ' ');
    } else {
      text += names + std::string(kHelpColumn - names.size(), ' ');
    }
    // Rows hold bare line breaks; the indent of each continuation line is added here.
    for (const char* c = rule.help; *c != '\0'; ++c) {
      text += *c;
      if (*c == '\n') text += std::string(kHelpColumn, ' ');
    }
    text += "\n";
  }
  text +=
      "  -?                  show this text and exit\n"
      "\n"
      "Examples:\n"
      "With the example QUORVALE.CFG (share/doc/quorvale/examples) in /srv/bbs/quorvale\n"
      "and DOSBox's drive C: in /srv/dosbox/c:\n"
      "  quorvale -C /srv/bbs/quorvale --drive C:=/srv/dosbox/c --check /A\n"
      "      where each path of that QUORVALE.CFG (C:\\TRIBBS...) leads, and whether\n"
      "      a nightly run would start, changing nothing\n"
      "  quorvale -C /srv/bbs/quorvale --drive C:=/srv/dosbox/c /A --rotate --quiet\n"
      "      a nightly run from cron: keeps the totals and counts every call once\n"
      "  quorvale -C /srv/bbs/quorvale --drive C:=/srv/dosbox/c /A\n"
      "      a run by hand, keeping the totals\n"
      "  quorvale -C /srv/bbs/quorvale --drive C:=/srv/dosbox/c /A -q --json t.json\n"
      "      the run, then the totals for scripts in /srv/bbs/quorvale/t.json\n"
      "  quorvale -C /srv/bbs/quorvale --no-run --json /srv/bbs/totals.json\n"
      "      the totals again, without a run\n"
      "  quorvale --show /srv/dosbox/c/TRIBBS/DISPLAY/BULLET1.ANS\n"
      "      the main bulletin (line 3 of that QUORVALE.CFG) as callers see it\n"
      "  quorvale -C /srv/bbs/quorvale --drive C:=/srv/dosbox/c /A --html /srv/bbs/www\n"
      "      the run, then the board's web site: its dashboard and bulletins\n"
      "  quorvale -C /srv/bbs/quorvale --drive C:=/srv/dosbox/c --no-run --html www\n"
      "      the web site made again without a run, in /srv/bbs/quorvale/www\n"
      "\n"
      "Exit codes: 0 complete run (or, under /A, a log counted already; or a file\n"
      "shown); 1 QUORVALE.CFG or the bulletin menu missing; 2 another run in progress\n"
      "on the board, or any other failure (the message names the file and the\n"
      "reason). A run that stops changes nothing; one stopped during its commit is\n"
      "completed by the next run. An export that fails after a complete run also\n"
      "exits 2: the night stays counted, and --no-run makes the export again.\n"
      "\n"
      "The manual page quorvale(1) describes QUORVALE.CFG line by line, the exclusion\n"
      "lists Quorvale.D1 to Quorvale.D5 and every file read and written.\n"
      "Report problems as the README says (share/doc/quorvale/README.md).\n";
  return text;
}

// The first line holds just the program's name and the release; the tests compare it whole.
std::string versionText() {
  return std::string("quorvale ") + kReleaseVersion +
         "\n"
         "Copyright (C) 2026 the Quorvale developers.\n"
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace quorvale
