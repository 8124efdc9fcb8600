// The run clean-up: closes both files of the main bulletin with the trailer.
// List bulletins get none.
#include "board/configuration.h"
#include "bulletin/bulletin_writer.h"
#include "common/text.h"
#include "fs/files.h"
#include "fs/phase_context.h"
#include "items/item_phase.h"
#include "items/item_phases.h"

namespace quorvale {

namespace {

// An empty line after the last section, then the trailer line.
std::string trailer(Target target) {
  BulletinText out = bulletinText(target);
  endLine(out);
  putColour(out, Colour::White);
  putBlanks(out, 32);
  put(out, "End of Bulletin");
  endLine(out);
  return std::move(out.bytes);
}

}  // namespace

void runCleanUp(PhaseContext& context) {
  Stage& stage = context.stage;
  announcePhase(context, "Cleaning Up" + repeated('.', 19));
  std::string ansi = mainBulletinPath(stage, configurationLine(stage, 3), 3);
  std::string ascii = mainBulletinPath(stage, configurationLine(stage, 4), 4);
  appendFile(stage, ansi, trailer(Target::MainAnsi), false);
  appendFile(stage, ascii, trailer(Target::MainAscii), false);
}

}  // namespace quorvale
