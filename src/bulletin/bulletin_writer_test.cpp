/*
 * Checks the bulletin writer from single text operations up to whole files on disk. The first
 * tests build text in memory and compare exact bytes, pairing an ANSI target with an ASCII one so
 * that colour codes are the one difference allowed. The file tests pass a Recorder's writer to
 * createMainBulletin() or writeSection(); on each call it notes what the files hold at that
 * moment, which makes the order of writing testable. They share one global context, while each
 * case has a fresh directory that is made the current one, because the bulletin names are
 * relative.
 */
#include "bulletin/bulletin_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/failure.h"
#include "fs/phase_context.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();
WorkPool onCaller(1);  // one job: everything on the calling thread
// Globals of one file are initialised in the order they are declared, so this has to stay below
// the stage and the pool it is built from.
PhaseContext context{stage, onCaller};

using testing::TempDir;

constexpr const char* kEsc = "\x1b";

// Runs a section writer on a fresh, empty text without touching a file, so a test sees exactly the
// bytes that the writer adds for that target.
BulletinText written(Target target, const SectionWriter& writer) {
  BulletinText out = bulletinText(target);
  writer(out);
  return out;
}

TEST(BulletinText, TargetsGiveVariantAndKind) {
  struct Case {
    Target target;
    Variant variant;
    bool list;
  };
  static const Case cases[] = {{Target::MainAnsi, Variant::Ansi, false},
                               {Target::MainAscii, Variant::Ascii, false},
                               {Target::ListAnsi, Variant::Ansi, true},
                               {Target::ListAscii, Variant::Ascii, true}};
  for (const Case& c : cases) {
    BulletinText out = bulletinText(c.target);
    EXPECT_EQ(out.variant, c.variant);
    EXPECT_EQ(out.listBulletin, c.list);
    EXPECT_TRUE(out.bytes.empty());
  }
}

TEST(BulletinText, ColourCodesAreBoldForegroundSequences) {
  struct Case {
    Colour colour;
    const char* bytes;
  };
  static const Case cases[] = {{Colour::Yellow, "\x1b[1;33m"},
                               {Colour::Cyan, "\x1b[1;36m"},
                               {Colour::Red, "\x1b[1;31m"},
                               {Colour::White, "\x1b[1;37m"}};
  // The ASCII half of each round expects no bytes at all: callers may set colours without first
  // asking which variant they write.
  for (const Case& c : cases) {
    EXPECT_EQ(colourCode(c.colour), c.bytes);
    BulletinText ansi = bulletinText(Target::MainAnsi);
    putColour(ansi, c.colour);
    EXPECT_EQ(ansi.bytes, c.bytes);
    BulletinText ascii = bulletinText(Target::ListAscii);
    putColour(ascii, c.colour);
    EXPECT_EQ(ascii.bytes, "");
  }
}

// One line using every writing operation, as both twins receive it.
TEST(BulletinText, TwinsDifferOnlyByColourCodes) {
  // The numbers follow one another without separators, so any wrong padding shifts the expected
  // text. A width is a minimum: 42 in 7 columns gets five blanks, while 1234567890 in 3 columns is
  // written whole.
  SectionWriter line = [](BulletinText& out) {
    putTitle(out, 3, "-= Top =-");
    putColour(out, Colour::Cyan);
    put(out, "Calls:");
    putBlanks(out, 2);
    putColour(out, Colour::Red);
    putNumber(out, 42, 7);
    putNumber(out, -5, 0);
    putNumber(out, 1234567890, 3);
    // 0.125 and -0.625 are exact in binary and so true ties. The expected 0.13 and -0.63 pin
    // rounding away from zero, where rounding to even would give 0.12 and -0.62.
    putFixed(out, 0.125, 2, 9);
    putFixed(out, 100.0 / 3.0, 2, 2);
    putFixed(out, -0.625, 2, 0);
    put(out, "\xDA\xC4\xBF");
    endLine(out);
  };
  EXPECT_EQ(written(Target::MainAnsi, line).bytes,
            "\x1b[1;33m   -= Top =-\r\n"
            "\x1b[1;36mCalls:  \x1b[1;31m     42-51234567890     0.1333.33-0.63\xDA\xC4\xBF\r\n");
  EXPECT_EQ(written(Target::MainAscii, line).bytes,
            "   -= Top =-\r\n"
            "Calls:       42-51234567890     0.1333.33-0.63\xDA\xC4\xBF\r\n");
}

// Every byte of a name stays but the ten a terminal acts on, each one "?".
TEST(BulletinText, NamesLoseOnlyTheBytesATerminalActsOn) {
  std::string every;
  std::string expected;
  // The length is given because the first byte is zero; without it the string would end there and
  // be empty.
  const std::string acted("\x00\x07\x08\x09\x0a\x0b\x0c\x0d\x1a\x1b", 10);
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    every += c;
    expected += acted.find(c) == std::string::npos ? c : '?';
  }
  // Two of the four targets are enough to cover both variants and both kinds of bulletin.
  for (Target target : {Target::MainAnsi, Target::ListAscii}) {
    BulletinText out = bulletinText(target);
    put(out, "<");
    putName(out, every);
    put(out, ">");
    EXPECT_EQ(out.bytes, "<" + expected + ">");
  }
}

TEST(BulletinText, PercentCell) {
  struct Case {
    Count value;
    Count base;
    const char* ansi;
    const char* ascii;
  };
  // The whole part has at least two digits, so 3 of 40 gives 07.50, and 100.00 simply grows wider.
  // A base of 0 gives 00.00 instead of a division. The colour code comes after the three blanks.
  static const Case cases[] = {
      {3, 40, "   \x1b[1;37m(07.50%)", "   (07.50%)"},
      {1, 8, "   \x1b[1;37m(12.50%)", "   (12.50%)"},
      {40, 40, "   \x1b[1;37m(100.00%)", "   (100.00%)"},
      {0, 7, "   \x1b[1;37m(00.00%)", "   (00.00%)"},
      {5, 0, "   \x1b[1;37m(00.00%)", "   (00.00%)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.base));
    SectionWriter cell = [&c](BulletinText& out) { putPercentCell(out, c.value, c.base); };
    EXPECT_EQ(written(Target::ListAnsi, cell).bytes, c.ansi);
    EXPECT_EQ(written(Target::ListAscii, cell).bytes, c.ascii);
  }
}

// Files of a bulletin as a test sees them while the writer runs.
struct Recorder {
  const TempDir* dir;
  std::vector<std::string> names;  // files to look at, in the expected order
  std::vector<std::string> calls;  // per call: the target and what the files held

  // The returned function keeps a pointer to this recorder, so the recorder must stay in place and
  // outlive every call of it.
  SectionWriter writer() {
    return [this](BulletinText& out) {
      std::string call = out.variant == Variant::Ansi ? "ansi" : "ascii";
      call += out.listBulletin ? " list:" : " main:";
      for (const std::string& name : names) {
        // A dash stands for a file that does not exist, which keeps it apart from an empty file,
        // shown as [].
        call += " [" + (dir->exists(name) ? dir->read(name) : std::string("-")) + "]";
      }
      calls.push_back(call);
      putColour(out, Colour::Cyan);
      put(out, out.listBulletin ? "List" : "Main");
      endLine(out);
    };
  }
};

TEST(MainBulletin, CreatesAnsiThenAsciiEachWholeBeforeTheNext) {
  TempDir dir;
  // Declared after dir and therefore destroyed before it; keep the two in this order.
  testing::ScopedCurrentDirectory inDir(dir.path());
  dir.write("Main.ans", "earlier run\r\n");
  dir.write("Main.asc", "earlier run\r\n");
  Recorder rec{&dir, {"Main.ans", "Main.asc"}, {}};

  // Old content is still there when the writer is called for a file, so the text is completed
  // before it replaces anything. By the second call the ANSI file is already whole.
  createMainBulletin(context, "Main.ans", "Main.asc", rec.writer());

  EXPECT_EQ(rec.calls, (std::vector<std::string>{
                           "ansi main: [earlier run\r\n] [earlier run\r\n]",
                           "ascii main: [\x1b[1;36mMain\r\n] [earlier run\r\n]",
                       }));
  EXPECT_EQ(dir.read("Main.ans"), "\x1b[1;36mMain\r\n");
  EXPECT_EQ(dir.read("Main.asc"), "Main\r\n");
}

TEST(MainBulletin, SectionIsAppendedToMainThenWrittenToListFiles) {
  TempDir dir;
  testing::ScopedCurrentDirectory inDir(dir.path());
  dir.write("BULL.ANS", "head\r\n");
  dir.write("BULL.BBS", "head\r\n");
  dir.write("TOPUP.ANS", "earlier run\r\n");
  Recorder rec{&dir, {"BULL.ANS", "BULL.BBS", "TOPUP.ANS", "TOPUP.BBS"}, {}};

  // The main files keep their head and grow, while TOPUP.ANS loses its earlier content. TOPUP.BBS
  // is absent in all four records because it is created only after the last call.
  writeSection(context, "BULL.ANS", "BULL.BBS", "TOPUP", rec.writer());

  const std::string ansiMain = "head\r\n\x1b[1;36mMain\r\n";
  const std::string asciiMain = "head\r\nMain\r\n";
  EXPECT_EQ(rec.calls,
            (std::vector<std::string>{
                "ansi main: [head\r\n] [head\r\n] [earlier run\r\n] [-]",
                "ascii main: [" + ansiMain + "] [head\r\n] [earlier run\r\n] [-]",
                "ansi list: [" + ansiMain + "] [" + asciiMain + "] [earlier run\r\n] [-]",
                "ascii list: [" + ansiMain + "] [" + asciiMain + "] [\x1b[1;36mList\r\n] [-]",
            }));
  EXPECT_EQ(dir.read("BULL.ANS"), ansiMain);
  EXPECT_EQ(dir.read("BULL.BBS"), asciiMain);
  EXPECT_EQ(dir.read("TOPUP.ANS"), "\x1b[1;36mList\r\n");
  EXPECT_EQ(dir.read("TOPUP.BBS"), "List\r\n");
}

TEST(MainBulletin, ListFilesOnlyForAStemThatIsNotEmpty) {
  struct Case {
    const char* stem;
    int calls;
    const char* ansiName;  // nullptr: no list file may appear
    const char* asciiName;
  };
  // Only a stem of length zero means no list files, which leaves the two calls for the main files.
  // Blanks count as a name and are not trimmed: two blanks give "  .ANS".
  static const Case cases[] = {
      {"", 2, nullptr, nullptr},
      {"  ", 4, "  .ANS", "  .BBS"},
      {" TOP", 4, " TOP.ANS", " TOP.BBS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("stem \"") + c.stem + "\"");
    TempDir dir;
    testing::ScopedCurrentDirectory inDir(dir.path());
    // Both main files must exist beforehand, since appending does not create them.
    dir.write("BULL.ANS", "");
    dir.write("BULL.BBS", "");
    // With no names to look at, the recorder serves only to count the calls.
    Recorder rec{&dir, {}, {}};
    writeSection(context, "BULL.ANS", "BULL.BBS", c.stem, rec.writer());
    EXPECT_EQ(rec.calls.size(), static_cast<std::size_t>(c.calls));
    if (c.ansiName == nullptr) {
      EXPECT_FALSE(dir.exists(".ANS"));
      EXPECT_FALSE(dir.exists(".BBS"));
    } else {
      EXPECT_EQ(dir.read(c.ansiName), "\x1b[1;36mList\r\n");
      EXPECT_EQ(dir.read(c.asciiName), "List\r\n");
    }
    EXPECT_EQ(dir.read("BULL.BBS").find(kEsc), std::string::npos);
  }
}

TEST(MainBulletin, MissingFileOrLineStopsTheRun) {
  struct Case {
    bool ansiPresent;
    bool asciiPresent;
    const char* ansiLine;
    bool append;
    const char* named;  // the message names this
  };
  // An empty ANSI name is reported by its configuration line, 3, whether the file is appended to
  // or created. In the last case the backslash of the configured path appears as a slash in the
  // message.
  static const Case cases[] = {
      {false, true, "BULL.ANS", true, "BULL.ANS: cannot open for appending"},
      {true, false, "BULL.ANS", true, "BULL.BBS: cannot open for appending"},
      {true, true, "", true, "line 3"},
      {true, true, "", false, "line 3"},
      {true, true, "NODIR\\BULL.ANS", false, "NODIR/BULL.ANS: cannot create"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    TempDir dir;
    testing::ScopedCurrentDirectory inDir(dir.path());
    if (c.ansiPresent) dir.write("BULL.ANS", "head\r\n");
    if (c.asciiPresent) dir.write("BULL.BBS", "head\r\n");
    Recorder rec{&dir, {}, {}};
    try {
      if (c.append) {
        writeSection(context, c.ansiLine, "BULL.BBS", "TOPUP", rec.writer());
      } else {
        createMainBulletin(context, c.ansiLine, "BULL.BBS", rec.writer());
      }
      // Reached only when nothing was thrown; without it a case that wrongly succeeds could pass
      // unnoticed.
      ADD_FAILURE() << "the run went on";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.exitCode, kFailureExitCode);
      EXPECT_NE(std::string(failure.what()).find(c.named), std::string::npos) << failure.what();
    }
    // A failure in a main file must come before any list file is made.
    EXPECT_FALSE(dir.exists("TOPUP.ANS"));
    EXPECT_FALSE(dir.exists("TOPUP.BBS"));
    // Wherever the ASCII file exists, the failure lies with the ANSI file, which is written first,
    // so the ASCII one must be unchanged.
    if (c.asciiPresent) {
      EXPECT_EQ(dir.read("BULL.BBS"), "head\r\n");
    }
  }
}

}  // namespace
}  // namespace quorvale
