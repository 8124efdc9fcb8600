#include "show/show_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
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
  ~TerminalGuard() {
    terminal::finishTerminal(coloursAreReset);
    terminal::closeKeyboard(keyboard);
  }
};

bool quitKey(int key) {
  return key < 0 || key == 'q' || key == 'Q';
}

}  // namespace

UniqueFd openBulletin(const std::string& hostPath) {
  int fd = openRegularForReading(hostPath, hostPath);
  if (fd < 0) failFile(hostPath, std::string("cannot open for reading: ") + std::strerror(errno));
  return UniqueFd(fd);
}

int showBulletin(const UniqueFd& file, const std::string& hostPath, ColourMode colour) {
  ShowLayout layout;
  layout.interactive = terminal::isTerminal(STDOUT_FILENO);
  layout.colour = colourWanted(colour, layout.interactive);
  std::optional<TerminalGuard> guard;
  int keyboard = -1;
  if (layout.interactive) {
    terminal::Size size = terminal::windowSize(STDOUT_FILENO);
    layout.rows = size.rows;
    layout.columns = size.columns;
    guard.emplace();
    terminal::startTerminal(layout.colour);
    keyboard = guard->keyboard = terminal::openKeyboard();
  }
  ShowStream stream(layout);
  std::vector<char> chunk(1 << 20);
  for (bool end = false; !end;) {
    ssize_t n = ::read(file.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failFile(hostPath, std::string("read error: ") + std::strerror(errno));
    end = n == 0;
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
  if (guard) guard->coloursAreReset = true;
  return 0;
}

}  // namespace quorvale
