/*
 * Streams a bulletin from an open file through ShowStream to standard output, in pieces of up to 1
 * MiB. On a terminal the guard exists before startTerminal() runs, so its destructor covers both
 * returns and unwinding. Parts go out in order; a pause waits for a key only when a keyboard was
 * found.
 */
#include "show/show_command.h"

#include <optional>
#include <vector>

#include "common/failure.h"
#include "fs/files.h"
#include "show/show_render.h"
#include "show/terminal.h"

namespace quorvale {

namespace {

// Puts the terminal back however showBulletin() is left.
struct TerminalGuard {
  bool coloursAreReset = false;
  int keyboard = -1;
  // The mode is put back first, while the keyboard's descriptor is still open.
  ~TerminalGuard() {
    terminal::finishTerminal(coloursAreReset);
    terminal::closeKeyboard(keyboard);
  }
};

bool quitKey(int key) {
  return key < 0 || key == 'q' || key == 'Q';
}

}  // namespace

host::File openBulletin(const std::string& hostPath) {
  host::File file = openRegularForReading(hostPath, hostPath);
  if (!file.isOpen()) failFile(hostPath, host::failureReason("cannot open for reading"));
  return file;
}

int showBulletin(const host::File& file, const std::string& hostPath, ColourMode colour) {
  ShowLayout layout;
  layout.interactive = terminal::isTerminal(terminal::kStandardOutput);
  layout.colour = colourWanted(colour, layout.interactive);
  std::optional<TerminalGuard> guard;
  int keyboard = -1;
  if (layout.interactive) {
    terminal::Size size = terminal::windowSize(terminal::kStandardOutput);
    layout.rows = size.rows;
    layout.columns = size.columns;
    guard.emplace();
    terminal::startTerminal(layout.colour);
    keyboard = guard->keyboard = terminal::openKeyboard();
  }
  ShowStream stream(layout);
  std::vector<char> chunk(1 << 20);
  std::uint64_t offset = 0;
  for (bool end = false; !end;) {
    std::int64_t n = host::readAt(file, offset, chunk.data(), chunk.size());
    if (n < 0) failFile(hostPath, host::failureReason("read error"));
    // A read of 0 bytes is the end; that last pass still runs, to write what finish() releases.
    end = n == 0;
    offset += static_cast<std::uint64_t>(n);
    std::vector<ShowPart> parts =
        end ? stream.finish() : stream.add({chunk.data(), static_cast<std::size_t>(n)});
    for (const ShowPart& part : parts) {
      terminal::writeOut(part.text);
      if (!part.pause || keyboard < 0) continue;
      if (quitKey(terminal::awaitKey(keyboard, part.prompt))) {
        terminal::writeOut(kErasePrompt);
        return 0;
      }
      terminal::writeOut(part.resume);
    }
  }
  // Set only once the last part is out: quitting at a prompt leaves it false, so the guard still
  // resets any colours.
  if (guard) guard->coloursAreReset = true;
  return 0;
}

}  // namespace quorvale
