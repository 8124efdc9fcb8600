/*
 * Renders a section once for each target file and puts the bytes on disk. render hands a fresh
 * BulletinText to the SectionWriter, whose put calls append to its bytes; the variant set by
 * bulletinText decides whether putColour adds anything, so one writer serves both ANSI and ASCII.
 * createMainBulletin replaces the two main files and writeSection appends to them, so within a run
 * it has to come first. As the writer runs anew for each target, whatever it changes outside its
 * text happens two or four times.
 */
#include "bulletin/bulletin_writer.h"

#include "board/configuration.h"
#include "common/console.h"
#include "common/failure.h"
#include "common/text.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "fs/phase_context.h"

namespace quorvale {

BulletinText bulletinText(Target target) {
  BulletinText out;
  out.variant =
      (target == Target::MainAnsi || target == Target::ListAnsi) ? Variant::Ansi : Variant::Ascii;
  out.listBulletin = target == Target::ListAnsi || target == Target::ListAscii;
  return out;
}

std::string_view colourCode(Colour colour) {
  switch (colour) {
    case Colour::Yellow:
      return "\x1b[1;33m";
    case Colour::Cyan:
      return "\x1b[1;36m";
    case Colour::Red:
      return "\x1b[1;31m";
    case Colour::White:
      return "\x1b[1;37m";
  }
  // With no default case above, a compiler can warn of a Colour without a code; a value outside
  // the enumeration gives no bytes.
  return "";
}

void announcePhase(PhaseContext& context, std::string_view heading) {
  console::setTextColour(console::kLightRed, context.console);
  console::writeLine(heading, context.console);
  console::setTextColour(console::kWhite, context.console);
}

void put(BulletinText& out, std::string_view text) {
  out.bytes.append(text);
}

namespace {

// The bytes a terminal acts on rather than shows, in a bulletin's names.
bool actsOnTerminal(char c) {
  switch (c) {
    case '\0':
    case '\a':
    case '\b':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case '\x1a':
    case '\x1b':
      return true;
    default:
      return false;
  }
}

}  // namespace

void putName(BulletinText& out, std::string_view name) {
  // Replacement starts at the old end, so colour codes already in the bytes keep their ESC.
  std::size_t from = out.bytes.size();
  out.bytes.append(name);
  for (std::size_t i = from; i < out.bytes.size(); ++i) {
    if (actsOnTerminal(out.bytes[i])) out.bytes[i] = '?';
  }
}

void putColour(BulletinText& out, Colour colour) {
  if (out.variant == Variant::Ansi) out.bytes.append(colourCode(colour));
}

void putBlanks(BulletinText& out, std::size_t n) {
  out.bytes.append(n, ' ');
}

void putNumber(BulletinText& out, std::int64_t value, std::size_t width) {
  appendRightAligned(out.bytes, decimal(value), width);
}

void putFixed(BulletinText& out, double value, int decimals, std::size_t width) {
  appendRightAligned(out.bytes, fixedPoint(value, decimals), width);
}

void endLine(BulletinText& out) {
  out.bytes.append("\r\n");
}

void putTitle(BulletinText& out, std::size_t blanksBefore, std::string_view title) {
  putColour(out, Colour::Yellow);
  putBlanks(out, blanksBefore);
  put(out, title);
  endLine(out);
}

void putPercentCell(BulletinText& out, Count value, Count base) {
  // A base of 0 gives the share 0 instead of a division by zero; 1 of 8 gives 12.5, shown as
  // (12.50%).
  double share = base == 0 ? 0.0 : static_cast<double>(value) / static_cast<double>(base) * 100.0;
  putBlanks(out, 3);
  putColour(out, Colour::White);
  put(out, "(");
  // The zero goes by the share before rounding: 1 of 20 gives 5 and so (05.00%). Width 2 below
  // never pads, as two decimals already make at least four characters.
  if (share < 10) put(out, "0");
  putFixed(out, share, 2, 2);
  put(out, "%)");
}

std::string mainBulletinPath(Stage& stage, const std::string& line, int lineNumber) {
  if (line.empty()) {
    fail(std::string(kConfigurationFile) + ": line " + std::to_string(lineNumber) +
         " must name a file of the main bulletin, but it is empty");
  }
  return hostPath(stage, line);
}

namespace {

std::string render(Target target, const SectionWriter& writer) {
  BulletinText out = bulletinText(target);
  writer(out);
  // A member of a local is not moved on return by itself; without std::move the whole text would
  // be copied.
  return std::move(out.bytes);
}

}  // namespace

void createMainBulletin(PhaseContext& context, const std::string& ansiLine,
                        const std::string& asciiLine, const SectionWriter& writer) {
  Stage& stage = context.stage;
  std::string ansi = mainBulletinPath(stage, ansiLine, 3);
  std::string ascii = mainBulletinPath(stage, asciiLine, 4);
  replaceFile(stage, ansi, render(Target::MainAnsi, writer));
  replaceFile(stage, ascii, render(Target::MainAscii, writer));
}

void writeSection(PhaseContext& context, const std::string& ansiLine, const std::string& asciiLine,
                  const std::string& stem, const SectionWriter& writer) {
  Stage& stage = context.stage;
  std::string ansi = mainBulletinPath(stage, ansiLine, 3);
  std::string ascii = mainBulletinPath(stage, asciiLine, 4);
  appendFile(stage, ansi, render(Target::MainAnsi, writer), false);
  appendFile(stage, ascii, render(Target::MainAscii, writer), false);
  // Without a stem the section goes into the main bulletin only, and the writer has run just
  // twice.
  if (stem.empty()) return;
  replaceFile(stage, hostPath(stage, stem + ".ANS"), render(Target::ListAnsi, writer));
  replaceFile(stage, hostPath(stage, stem + ".BBS"), render(Target::ListAscii, writer));
}

}  // namespace quorvale
