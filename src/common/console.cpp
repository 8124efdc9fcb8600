#include "common/console.h"

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "common/cp437.h"
#include "common/held_output.h"

namespace quorvale::console {

namespace {

struct ConsoleState {
  bool terminal = false;
  bool quiet = false;
  std::atomic<bool> coloured{false};  // something was changed that finish() must undo
  std::string* sink = nullptr;
  std::string buffer;
};

ConsoleState& state() {
  static ConsoleState s;
  return s;
}

bool onTerminal() {
  return state().terminal && state().sink == nullptr;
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

void start(bool quiet) {
  state().quiet = quiet;
  state().terminal = !quiet && ::isatty(STDOUT_FILENO) == 1;
}

void captureInto(std::string* sink) {
  flush();
  state().sink = sink;
}

void setTextColour(int colour) {
  if (!onTerminal()) return;
  state().coloured = true;
  raw(std::string("\x1b[") + kForeground[colour & 15] + "m");
}

void setBackground(int colour) {
  if (!onTerminal()) return;
  state().coloured = true;
  raw(std::string("\x1b[") + kBackground[colour & 7] + "m");
}

void clearScreen() {
  if (!onTerminal()) return;
  raw("\x1b[2J\x1b[H");
}

namespace {

bool isPrintableAscii(char c) {
  return c >= 32 && c < 127;
}

// The end of the run of printable ASCII that starts at i.
std::size_t printableRunEnd(std::string_view text, std::size_t i) {
#if defined(__SSE2__)
  const __m128i belowSpace = _mm_set1_epi8(31);
  const __m128i del = _mm_set1_epi8(127);
  for (; i + 16 <= text.size(); i += 16) {
    // Bytes above 127 are negative as signed chars, so "above 31" fails them too.
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    __m128i printable =
        _mm_and_si128(_mm_cmpgt_epi8(chunk, belowSpace), _mm_cmplt_epi8(chunk, del));
    auto other = static_cast<unsigned>(~_mm_movemask_epi8(printable)) & 0xffffu;
    if (other != 0) return i + static_cast<std::size_t>(__builtin_ctz(other));
  }
#endif
  while (i < text.size() && isPrintableAscii(text[i])) ++i;
  return i;
}

}  // namespace

void write(std::string_view text) {
  std::string& o = out();
  std::size_t i = 0;
  while (i < text.size()) {
    // A run of printable ASCII goes out as it is.
    std::size_t run = printableRunEnd(text, i);
    o.append(text.data() + i, run - i);
    if (run == text.size()) break;
    unsigned char b = static_cast<unsigned char>(text[run]);
    if (b < 32 || b == 127) {
      o.push_back('?');
    } else {
      appendCp437AsUtf8(o, b);
    }
    i = run + 1;
  }
  settle();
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
  std::size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n = ::write(STDOUT_FILENO, buffer.data() + done, buffer.size() - done);
    if (n <= 0) break;  // a closed console loses output, not the run
    done += static_cast<std::size_t>(n);
  }
  buffer.clear();
}

void finish() {
  if (state().terminal && state().coloured) {
    state().buffer.append("\x1b[0m");
    state().coloured = false;
  }
  flush();
}

}  // namespace quorvale::console
