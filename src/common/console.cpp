#include "common/console.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "common/console_output.h"
#include "common/cp437.h"
#include "common/held_output.h"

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

// The console bytes held for this thread, or nullptr.
std::string* heldBytes() {
  HeldOutput* held = heldOutput();
  if (held == nullptr) return nullptr;
  if (held->steps.empty() || held->steps.back().kind != HeldStep::kConsole) {
    held->steps.push_back(HeldStep{});
  }
  return &held->steps.back().bytes;
}

std::string& out() {
  if (std::string* held = heldBytes()) return *held;
  return state().sink != nullptr ? *state().sink : state().buffer;
}

// Output that goes to standard output is written once it fills a block.
void settle() {
  if (heldOutput() == nullptr && state().sink == nullptr && state().buffer.size() >= (1 << 16)) {
    flush();
  }
}

void raw(std::string_view bytes) {
  out().append(bytes);
  settle();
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

void setTextColour(int colour) {
  if (!inColour()) return;
  state().coloured = true;
  colouredForSignals.store(1, std::memory_order_relaxed);
  raw(std::string("\x1b[") + kForeground[colour & 15] + "m");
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

void write(std::string_view text) {
  appendCp437Shown(out(), text);
  settle();
}

std::string warningLine(std::string_view text) {
  std::string line = "quorvale: warning: ";
  appendCp437Shown(line, text);
  line += '\n';
  return line;
}

void warn(std::string_view text) {
  writeLine(text);
  std::string line = warningLine(text);
  if (HeldOutput* held = heldOutput()) {
    HeldStep step;
    step.kind = HeldStep::kWarning;
    step.bytes = std::move(line);
    held->steps.push_back(std::move(step));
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

void writeRaw(std::string_view bytes) {
  raw(bytes);
}

void lineBreak() {
  raw("\n");
}

void writeLine(std::string_view text) {
  write(text);
  lineBreak();
}

void delay(int milliseconds) {
  if (!onTerminal()) return;
  if (HeldOutput* held = heldOutput()) {
    HeldStep step;
    step.kind = HeldStep::kDelay;
    step.milliseconds = milliseconds;
    held->steps.push_back(std::move(step));
    return;
  }
  flush();
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void flush() {
  if (heldOutput() != nullptr) return;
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
