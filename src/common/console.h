// The operator's console: the DOS 80x25 screen, white on blue, as a Linux
// terminal sees it.
//
// On a terminal, colours become ANSI SGR sequences, the screen is cleared
// and delays are kept. When standard output is not a terminal (a pipe, a
// file, cron, a test) no escape sequence is written, clear-screen and
// colour changes write nothing, delays are skipped and a line break is
// "\n". The colour mode can force colour sequences on or off either way. Bytes above 127 are shown
// as the UTF-8 form of their code page 437 glyph; bytes below 32 and 127 are shown as "?", so that
// text taken from the caller log can never send control sequences to the terminal. Output is
// buffered; this is the one place that decides colour. A phase that runs beside others is
// handed a Held of its own (phase_context.h): what it writes there is kept, bytes and delays
// in their order, until release() puts it out.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvale {

// When colour sequences are written (--color=WHEN).
enum class ColourMode {
  kAuto,    // when the output is a terminal
  kAlways,  // also into a pipe or a file
  kNever,
};

// Whether an output that is (or is not) a terminal gets colour in `mode`.
inline bool colourWanted(ColourMode mode, bool terminal) {
  return mode == ColourMode::kAlways || (mode == ColourMode::kAuto && terminal);
}

}  // namespace quorvale

namespace quorvale::console {

// Colour numbers of the 16-colour text palette.
constexpr int kBlue = 1;
constexpr int kLightBlue = 9;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;
constexpr int kYellow = 14;
constexpr int kWhite = 15;

// Decides once whether standard output is a terminal and whether colours
// are written. A quiet console (--quiet) writes nothing at all and waits
// for nothing.
void start(bool quiet = false, ColourMode colour = ColourMode::kAuto);

// Installs the handlers of SIGTERM and SIGHUP: they give the terminal its
// own colours back (with nothing but a write) and end the program by the
// same signal.
void restoreColoursOnSignals();

// Sends all console output to `sink` instead of standard output, as on a
// console that is not a terminal (tests); nullptr restores standard output.
void captureInto(std::string* sink);

// Console output kept back: bytes, delays and warnings in the order they
// were written. Each step notes where its owner stood when it was written
// (`mark()`, for instance how many file steps came before it), so that
// what is kept can be put out interleaved with those.
struct Held {
  struct Step {
    std::string bytes;
    int milliseconds = 0;  // a delay, not bytes
    std::size_t mark = 0;
    bool standardError = false;  // a warning's line for standard error (warn())
  };
  std::vector<Step> steps;
  std::function<std::size_t()> mark;  // may be empty: every mark is 0
};

// Each of these writes to `held` when it is given, else to the console.
void setTextColour(int colour, Held* held = nullptr);
void setBackground(int colour);
void clearScreen();
void write(std::string_view text, Held* held = nullptr);
void lineBreak(Held* held = nullptr);
// Writes text and a line break.
void writeLine(std::string_view text, Held* held = nullptr);
void delay(int milliseconds, Held* held = nullptr);
// Puts out what is buffered (nothing for `held`).
void flush(Held* held = nullptr);

// A warning: `text` as writeLine writes it, and the line
// "quorvale: warning: TEXT" on standard error (shown as the console shows
// it), written also on a quiet console so that cron mails it. Every warning
// the program gives goes through here. Given `held`, the standard-error line
// is held with the console bytes.
void warn(std::string_view text, Held* held = nullptr);

// Sends the standard-error lines of warn() to `sink` instead (tests);
// nullptr restores standard error.
void captureWarningsInto(std::string* sink);

// The standard-error line of the warning `text`: "quorvale: warning: TEXT"
// (shown as the console shows it) and a line end.
std::string warningLine(std::string_view text);

// Writes one warning line, as warningLine() makes it, on standard error (or
// the sink): a held warning put out, or a warning of --check.
void writeWarningLine(std::string_view line);

// Puts out the steps of `held` whose mark is below `upTo`, from `done` on,
// in their order; `done` follows them.
void release(Held& held, std::size_t& done, std::size_t upTo);

// Restores the terminal's own colours (called on every way out).
void finish();

}  // namespace quorvale::console
