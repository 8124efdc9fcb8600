/*
 * Turns a bulletin file into output in one of two ways. Away from a terminal the rendered text is
 * written straight out; on one, the parts are written in turn with a key awaited between them.
 * Reading and rendering come before the terminal is touched.
 */
#include "show/show_command.h"

#include <unistd.h>

#include "common/files.h"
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
    // Standard input stays open, and -1 means there was nothing to open.
    if (keyboard > STDERR_FILENO) ::close(keyboard);
  }
};

bool quitKey(int key) {
  return key < 0 || key == 'q' || key == 'Q';
}

}  // namespace

int showBulletin(const std::string& hostPath, ColourMode colour) {
  std::string bulletin = readWholeFile(hostPath);
  ShowLayout layout;
  layout.interactive = terminal::isTerminal(STDOUT_FILENO);
  layout.colour = colourWanted(colour, layout.interactive);
  if (!layout.interactive) {
    for (const ShowPart& part : renderBulletin(bulletin, layout)) terminal::writeOut(part.text);
    return 0;
  }
  terminal::Size size = terminal::windowSize(STDOUT_FILENO);
  layout.rows = size.rows;
  layout.columns = size.columns;
  std::vector<ShowPart> parts = renderBulletin(bulletin, layout);

  TerminalGuard guard;
  terminal::startTerminal(layout.colour);
  int keyboard = guard.keyboard = terminal::openKeyboard();
  for (const ShowPart& part : parts) {
    terminal::writeOut(part.text);
    if (!part.pause || keyboard < 0) continue;
    if (quitKey(terminal::awaitKey(keyboard, part.prompt))) {
      terminal::writeOut(kErasePrompt);
      return 0;
    }
    terminal::writeOut(part.resume);
  }
  // Reached only after the last part, which ends with a reset if colour was written; quitting
  // leaves this false.
  guard.coloursAreReset = true;
  return 0;
}

}  // namespace quorvale
