// The twin-writer shared by every bulletin of the program.
//
// Every bulletin is written twice: an ANSI file with colour sequences and an
// ASCII file without them, both in code page 437 with CR LF line ends. A
// section is produced by one SectionWriter, called once for each target in
// the order main ANSI, main ASCII, list ANSI, list ASCII; each file is
// written whole and closed before the next.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/count.h"
#include "fs/phase_context.h"

namespace quorvale {

enum class Variant { Ansi, Ascii };
enum class Colour { Yellow, Cyan, Red, White };

// Which file of a bulletin a section is being written into.
enum class Target { MainAnsi, MainAscii, ListAnsi, ListAscii };

// The bytes of one bulletin file's part of a section.
struct BulletinText {
  Variant variant = Variant::Ansi;
  bool listBulletin = false;  // a list bulletin, not the main bulletin
  std::string bytes;
};

BulletinText bulletinText(Target target);

// The console line with which a phase announces itself: the heading in
// light red, then white for what the phase writes after it.
void announcePhase(PhaseContext& context, std::string_view heading);

// Writes text exactly as given.
void put(BulletinText& out, std::string_view text);
// Writes a name that callers' text made (a user, file, door or conference
// name) with every byte a terminal acts on (NUL, BEL, BS, TAB, LF, VT, FF,
// CR, Ctrl-Z and ESC) written as "?": one byte for one, so the columns stay
// and a caller cannot send sequences to the callers who read the bulletin.
// The data files keep the names as read.
void putName(BulletinText& out, std::string_view name);
// Writes a colour code (ESC "[1;33m" and so on); only into ANSI files.
void putColour(BulletinText& out, Colour colour);
void putBlanks(BulletinText& out, std::size_t n);
// A number in decimal right-aligned in `width` (0: no padding).
void putNumber(BulletinText& out, std::int64_t value, std::size_t width);
// A real number in fixed point, rounded exact halves away from zero.
void putFixed(BulletinText& out, double value, int decimals, std::size_t width);
// Ends the line (CR LF).
void endLine(BulletinText& out);
// A title line: YELLOW (ANSI only), the blanks and the title, CR LF.
void putTitle(BulletinText& out, std::size_t blanksBefore, std::string_view title);
// The percentage cell of the ranked lists: three blanks, WHITE (ANSI only),
// "(", a "0" when the exact share is below 10, the share with two decimals
// and "%)". A base of 0 shows (00.00%).
void putPercentCell(BulletinText& out, Count value, Count base);

using SectionWriter = std::function<void(BulletinText&)>;

// Creates both files of the main bulletin afresh (configuration lines 3 and
// 4, used as written) and writes the section into each.
void createMainBulletin(PhaseContext& context, const std::string& ansiLine,
                        const std::string& asciiLine, const SectionWriter& writer);

// Appends the section to both files of the main bulletin and, when `stem`
// is not empty, writes it into the list bulletin stem + ".ANS" and
// stem + ".BBS", each created afresh. A main bulletin file that has gone
// stops the run.
void writeSection(PhaseContext& context, const std::string& ansiLine, const std::string& asciiLine,
                  const std::string& stem, const SectionWriter& writer);

// Host path of the main bulletin file named by configuration line
// `lineNumber` (3 or 4); an empty line stops the run.
std::string mainBulletinPath(Stage& stage, const std::string& line, int lineNumber);

// The bytes of a colour code.
std::string_view colourCode(Colour colour);

}  // namespace quorvale
