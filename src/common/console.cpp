#include "common/console.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "common/console_output.h"
#include "common/cp437.h"

namespace quorvale::console {

namespace {

// Read by the signal handler, hence a lock-free atomic of a simple type
// (phases that run side by side set it too): set once a colour has been
// written to the terminal.
std::atomic<int> colouredForSignals{0};
static_assert(std::atomic<int>::is_always_lock_free, "safe to read in a signal handler");

// Async-signal-safe on POSIX: only write, signal and raise. What is still buffered
// is lost with the process; the terminal gets its own colours back.
void restoreColoursAndDie(int signalNumber) {
  if (colouredForSignals.load(std::memory_order_relaxed) != 0) {
    static const char kReset[] = "\x1b[0m";
    writeStandardOutput(kReset, sizeof kReset - 1);
  }
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

struct ConsoleState {
  bool terminal = false;
  bool colour = false;  // colour sequences are written
  bool quiet = false;
  std::atomic<bool> coloured{false};  // something was changed that finish() must undo
  std::string* sink = nullptr;
  std::string* warningSink = nullptr;
  std::string buffer;
};

ConsoleState& state() {
  static ConsoleState s;
  return s;
}

bool onTerminal() {
  return state().terminal && state().sink == nullptr;
}

bool inColour() {
  return state().colour && state().sink == nullptr;
}

// The bytes of the last step of `held`, a new one when that is a delay, a
// warning or stands at another mark.
std::string& heldBytes(Held& held) {
  std::size_t mark = held.mark ? held.mark() : 0;
  if (held.steps.empty() || held.steps.back().milliseconds != 0 ||
      held.steps.back().standardError || held.steps.back().mark != mark) {
    held.steps.push_back(Held::Step{{}, 0, mark, false});
  }
  return held.steps.back().bytes;
}

std::string& out(Held* held) {
  if (held != nullptr) return heldBytes(*held);
  return state().sink != nullptr ? *state().sink : state().buffer;
}

// Output that goes to standard output is written once it fills a block.
void settle(Held* held) {
  if (held == nullptr && state().sink == nullptr && state().buffer.size() >= (1 << 16)) {
    flush();
  }
}

void raw(std::string_view bytes, Held* held = nullptr) {
  out(held).append(bytes);
  settle(held);
}

const char* kForeground[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                               "90", "94", "92", "96", "91", "95", "93", "97"};
const char* kBackground[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};

}  // namespace

void start(bool quiet, ColourMode colour) {
  state().quiet = quiet;
  state().terminal = !quiet && openTerminalOutput();
  state().colour = !quiet && colourWanted(colour, state().terminal);
}

void restoreColoursOnSignals() {
  onRequestsToEnd(restoreColoursAndDie);
}

void captureInto(std::string* sink) {
  flush();
  state().sink = sink;
}

void setTextColour(int colour, Held* held) {
  if (!inColour()) return;
  state().coloured = true;
  colouredForSignals.store(1, std::memory_order_relaxed);
  raw(std::string("\x1b[") + kForeground[colour & 15] + "m", held);
}

void setBackground(int colour) {
  if (!inColour()) return;
  state().coloured = true;
  colouredForSignals.store(1, std::memory_order_relaxed);
  raw(std::string("\x1b[") + kBackground[colour & 7] + "m");
}

void clearScreen() {
  if (!onTerminal()) return;
  raw("\x1b[2J\x1b[H");
}

void write(std::string_view text, Held* held) {
  appendCp437Shown(out(held), text);
  settle(held);
}

std::string warningLine(std::string_view text) {
  std::string line = "quorvale: warning: ";
  appendCp437Shown(line, text);
  line += '\n';
  return line;
}

void warn(std::string_view text, Held* held) {
  writeLine(text, held);
  std::string line = warningLine(text);
  if (held != nullptr) {
    held->steps.push_back(Held::Step{std::move(line), 0, held->mark ? held->mark() : 0, true});
    return;
  }
  writeWarningLine(line);
}

void captureWarningsInto(std::string* sink) {
  state().warningSink = sink;
}

void writeWarningLine(std::string_view line) {
  if (state().warningSink != nullptr) {
    state().warningSink->append(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void lineBreak(Held* held) {
  raw("\n", held);
}

void writeLine(std::string_view text, Held* held) {
  write(text, held);
  lineBreak(held);
}

void delay(int milliseconds, Held* held) {
  if (!onTerminal()) return;
  if (held != nullptr) {
    held->steps.push_back(Held::Step{{}, milliseconds, held->mark ? held->mark() : 0, false});
    return;
  }
  flush();
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void release(Held& held, std::size_t& done, std::size_t upTo) {
  for (; done < held.steps.size() && held.steps[done].mark < upTo; ++done) {
    const Held::Step& step = held.steps[done];
    if (step.milliseconds != 0) {
      delay(step.milliseconds);
    } else if (step.standardError) {
      writeWarningLine(step.bytes);
    } else {
      raw(step.bytes);
    }
  }
}

void flush(Held* held) {
  if (held != nullptr) return;
  std::string& buffer = state().buffer;
  if (state().quiet) buffer.clear();
  writeStandardOutput(buffer.data(), buffer.size());
  buffer.clear();
}

void finish() {
  if (state().coloured) {
    state().buffer.append("\x1b[0m");
    state().coloured = false;
  }
  flush();
}

}  // namespace quorvale::console
