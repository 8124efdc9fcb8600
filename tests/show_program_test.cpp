// Whole-program tests of --show: the real binary writing into a pipe (exact
// bytes, a small bulletin and the demo board's after a run) and on a
// pseudo-terminal (the more-prompts, the keys, the terminal mode and
// colours put back on every way out).

#include <gtest/gtest.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

using namespace std::string_literals;

// A list bulletin as the program writes it, with a caller-written name that
// holds control bytes.
const std::string kSmallBulletin =
    "@CLS@ @MOREON@\r\n"
    "\x1b[1;33m                               -= Top Uploader(s) =-\r\n"
    "\r\n"
    "\x1b[1;36m       KAREN \x1b[2JBELL\x07\x1b[1;31m   84\x1b[1;36m  \xDA\xC4\xBF\xB1\xDD\r\n"
    "@MOREON@@MORE@@CLS@\r\n"
    "\x1b[1;37m  Sysop - @SYSOP@\r\n"s;

TEST(ShowProgram, SmallBulletinIntoAPipe) {
  TempDir dir;
  dir.write("TOPUP.ANS", kSmallBulletin);
  const std::string text =
      "\f \n"
      "                               -= Top Uploader(s) =-\n"
      "\n"
      "       KAREN BELL?   84  ┌─┐▒▌\n"
      "\f\n"
      "  Sysop - @SYSOP@\n";
  const std::string coloured =
      "\f \n"
      "\x1b[1;33m                               -= Top Uploader(s) =-\n"
      "\n"
      "\x1b[1;36m       KAREN BELL?\x1b[1;31m   84\x1b[1;36m  ┌─┐▒▌\n"
      "\f\n"
      "\x1b[1;37m  Sysop - @SYSOP@\n\x1b[0m";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--show", "TOPUP.ANS"}, text},
      {{"--color=never", "--show=TOPUP.ANS"}, text},
      {{"--show", "TOPUP.ANS", "--color=always"}, coloured},
      {{"--color", "--show", "TOPUP.ANS", "/A", "-q"}, coloured},
      {{"--show", dir.file("TOPUP.ANS")}, text},
  };
  for (const auto& [args, expected] : cases) {
    ProgramResult result = runProgram(dir.path(), args);
    EXPECT_EQ(result.exitCode, 0) << ::testing::PrintToString(args);
    EXPECT_EQ(result.out, expected) << ::testing::PrintToString(args);
    EXPECT_EQ(result.err, "");
  }
  // The file is named as given: with -C it is taken in that directory.
  TempDir elsewhere;
  ProgramResult result = runProgram(elsewhere.path(), {"-C", dir.path(), "--show", "TOPUP.ANS"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, text);
  EXPECT_EQ(std::filesystem::directory_iterator(elsewhere.path()),
            std::filesystem::directory_iterator())
      << "nothing written";
}

TEST(ShowProgram, FileThatCannotBeShown) {
  TempDir dir;
  dir.makeDirectory("SUB");
  ASSERT_EQ(::mkfifo(dir.file("PIPE").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.file("ZERO").c_str()), 0);
  // What is not a regular file is refused unread: a FIFO is not waited
  // for, a device not read for ever.
  const std::pair<std::string, std::string> cases[] = {
      {"NOTHERE.ANS",
       "quorvale: NOTHERE.ANS: cannot open for reading: No such file or directory\n"},
      {"SUB", "quorvale: SUB: is a directory, not a file\n"},
      {"PIPE", "quorvale: PIPE: is a FIFO, not a regular file\n"},
      {"ZERO", "quorvale: ZERO: is a device, not a regular file\n"},
  };
  for (const auto& [file, message] : cases) {
    ProgramResult result = runProgram(dir.path(), {"--show", file});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, message);
  }
  EXPECT_FALSE(dir.exists("Quorvale.Dat"));
}

// What a reader independent of the program makes of a bulletin: glibc's
// CP437 conversion, the four display codes taken out ("@CLS@" as a form
// feed), colour codes taken out unless kept, LF line ends.
std::string expectedText(const std::string& bulletin, bool colour) {
  std::string text = std::regex_replace(bulletin, std::regex("@CLS@"), "\f");
  text = std::regex_replace(text, std::regex("@MORE(ON|OFF)?@"), "");
  if (!colour) text = std::regex_replace(text, std::regex("\x1b\\[[0-9;]*m"), "");
  text = std::regex_replace(text, std::regex("\r\n"), "\n");
  iconv_t cd = ::iconv_open("UTF-8", "CP437");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(text.size() * 3, '\0');
  char* in = text.data();
  std::size_t inLeft = text.size();
  char* to = out.data();
  std::size_t outLeft = out.size();
  EXPECT_NE(::iconv(cd, &in, &inLeft, &to, &outLeft), static_cast<std::size_t>(-1));
  ::iconv_close(cd);
  out.resize(out.size() - outLeft);
  if (colour && bulletin.find('\x1b') != std::string::npos) out += "\x1b[0m";
  return out;
}

std::map<std::string, std::string> allFiles(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = std::filesystem::relative(entry.path(), root).string();
    std::ifstream in(entry.path(), std::ios::binary);
    files[relative].assign(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

TEST(ShowProgram, DemoBoardBulletinsIntoAPipe) {
  TempDir dir;
  std::filesystem::copy(QUORVALE_SOURCE_DIR "/examples/demo-board", dir.path(),
                        std::filesystem::copy_options::recursive);
  ASSERT_EQ(runProgram(dir.path(), {}).exitCode, 0);
  std::map<std::string, std::string> before = allFiles(dir.path());
  int shown = 0;
  for (const auto& [name, bytes] : before) {
    if (!name.ends_with(".ANS") && !name.ends_with(".BBS")) continue;
    ++shown;
    for (bool colour : {false, true}) {
      std::vector<std::string> args = {"--show", name};
      if (colour) args.push_back("--color=always");
      ProgramResult result = runProgram(dir.path(), args);
      EXPECT_EQ(result.exitCode, 0) << name;
      EXPECT_EQ(result.out, expectedText(bytes, colour)) << name;
      for (char c : result.out) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 32 && c != '\n' && c != '\f' && !(colour && c == '\x1b')) {
          ADD_FAILURE() << name << ": control byte " << int(b);
          break;
        }
      }
    }
  }
  EXPECT_GE(shown, 4) << "the main bulletin and list bulletins";
  EXPECT_EQ(allFiles(dir.path()), before) << "--show changes no file";
}

TEST(ShowProgram, ColourOptionReachesTheRunConsole) {
  for (const char* mode : {"--color=always", "--color=never", "--color=auto"}) {
    TempDir dir;
    writeBoard(dir, "");
    ProgramResult result = runProgram(dir.path(), {mode});
    EXPECT_EQ(result.exitCode, 0) << mode;
    bool always = std::string(mode) == "--color=always";
    EXPECT_EQ(result.out.find("\x1b[91m") != std::string::npos, always) << mode;
    EXPECT_EQ(result.out.ends_with("\x1b[0m"), always) << mode;
    EXPECT_EQ(result.out.find("\x1b[2J"), std::string::npos) << "no clearing into a pipe";
  }
}

// ---- On a pseudo-terminal ----

// The program started on a new pseudo-terminal of the given size; the test
// plays the person at the keyboard through the master side.
struct TerminalRun {
  pid_t pid = -1;
  int master = -1;
  std::string output;  // everything the program wrote so far

  TerminalRun(const std::string& directory, const std::vector<std::string>& args,
              struct termios mode, unsigned short rows) {
    struct winsize size = {};
    size.ws_row = rows;
    size.ws_col = 80;
    pid = ::forkpty(&master, nullptr, &mode, &size);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
      if (::chdir(directory.c_str()) != 0) ::_exit(127);
      std::vector<std::string> copies(args);
      std::string binary = QUORVALE_BINARY;
      std::vector<char*> argv = {binary.data()};
      for (std::string& a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~TerminalRun() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ::close(master);
  }

  // Reads until `text` has appeared `count` times in all output, or the
  // program has closed the terminal; says whether it appeared. A program
  // that writes nothing for a minute is taken as hanging.
  bool readUntil(std::string_view text, int count = 1) {
    auto seen = [&] {
      int n = 0;
      for (std::size_t at = output.find(text); at != std::string::npos;
           at = output.find(text, at + 1))
        ++n;
      return n >= count;
    };
    while (!seen()) {
      struct pollfd p = {master, POLLIN, 0};
      if (::poll(&p, 1, 60000) <= 0) return false;
      char buffer[4096];
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) return false;
      output.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  void readToEnd() { readUntil("\x01never written\x01"); }

  void type(std::string_view keys) {
    ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // The exit code, or 128 plus the signal that ended the program.
  int wait() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  struct termios mode() const {
    struct termios now;
    EXPECT_EQ(::tcgetattr(master, &now), 0);
    return now;
  }
};

// The mode of a new terminal (canonical, echoing), as a shell leaves it.
struct termios cookedMode() {
  int master, slave;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("pty");
  struct termios mode;
  ::tcgetattr(slave, &mode);
  ::close(slave);
  ::close(master);
  mode.c_lflag |= ICANON | ECHO | ISIG;
  return mode;
}

bool sameMode(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

std::string lineName(int number) {
  return (number < 10 ? "Line 0" : "Line ") + std::to_string(number);
}

// A list bulletin of 40 coloured lines, with paging on.
std::string longBulletin() {
  std::string bulletin = "@CLS@ @MOREON@\r\n";
  for (int i = 1; i <= 40; ++i) {
    bulletin += "\x1b[1;36m" + lineName(i) + "\x1b[1;31m " + std::to_string(i) + "\r\n";
  }
  return bulletin;
}

const std::string kPrompt = "-- More -- (any key goes on, q quits)";

TEST(ShowOnTerminal, PausesAfterEachFullScreenAndAKeyGoesOn) {
  TempDir dir;
  dir.write("TOPUP.ANS", longBulletin());
  const struct termios cooked = cookedMode();
  // 10 rows: 9 a screen (the first holds the blank after "@CLS@"); no size
  // known: 25 rows.
  const std::pair<unsigned short, std::vector<int>> cases[] = {
      {10, {8, 17, 26, 35}},
      {0, {23}},
  };
  for (const auto& [rows, lastLines] : cases) {
    SCOPED_TRACE(rows);
    TerminalRun run(dir.path(), {"--show", "TOPUP.ANS"}, cooked, rows);
    for (std::size_t page = 0; page < lastLines.size(); ++page) {
      ASSERT_TRUE(run.readUntil(kPrompt, static_cast<int>(page) + 1)) << run.output;
      std::string last = lineName(lastLines[page]);
      std::string next = lineName(lastLines[page] + 1);
      EXPECT_NE(run.output.find(last), std::string::npos) << page;
      EXPECT_EQ(run.output.find(next), std::string::npos) << page;
      struct termios prompting = run.mode();
      EXPECT_EQ(prompting.c_lflag & (ICANON | ECHO), 0u) << "no echo, no line editing";
      EXPECT_NE(prompting.c_lflag & ISIG, 0u) << "Ctrl-C still works";
      run.type(page % 2 == 0 ? " " : "\x1b[B");  // a blank, an arrow key
    }
    run.readToEnd();
    EXPECT_EQ(run.wait(), 0);
    EXPECT_NE(run.output.find("Line 40"), std::string::npos);
    EXPECT_EQ(run.output.find("\x1b[2J"), 0u) << "the screen cleared first";
    EXPECT_TRUE(run.output.ends_with("\x1b[0m")) << "colours reset at the end";
    EXPECT_EQ(run.output.find("@MORE"), std::string::npos);
    EXPECT_TRUE(sameMode(run.mode(), cooked));
  }
}

// Every way out at the first prompt puts the terminal's mode and colours back.
TEST(ShowOnTerminal, EveryWayOutRestoresTheTerminal) {
  TempDir dir;
  dir.write("TOPUP.ANS", longBulletin());
  const struct termios cooked = cookedMode();
  struct Case {
    const char* name;
    std::string keys;  // typed at the prompt
    int signal;        // or sent to the program
    int exitCode;
  };
  const Case cases[] = {
      {"q", "q", 0, 0},
      {"Q", "Q", 0, 0},
      {"Ctrl-C", "\x03", 0, 128 + SIGINT},
      {"SIGTERM", "", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", "", SIGHUP, 128 + SIGHUP},
      {"SIGINT", "", SIGINT, 128 + SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRun run(dir.path(), {"--show", "TOPUP.ANS"}, cooked, 10);
    ASSERT_TRUE(run.readUntil(kPrompt)) << run.output;
    std::size_t promptEnd = run.output.size();
    if (!c.keys.empty()) run.type(c.keys);
    if (c.signal != 0) ::kill(run.pid, c.signal);
    run.readToEnd();
    EXPECT_EQ(run.wait(), c.exitCode);
    std::string after = run.output.substr(promptEnd);
    EXPECT_EQ(after.find("Line 09"), std::string::npos) << "nothing more shown";
    EXPECT_NE(after.find("\x1b[0m"), std::string::npos) << "colours reset";
    EXPECT_TRUE(sameMode(run.mode(), cooked));
  }
}

TEST(ShowOnTerminal, WithoutColourNoColourSequences) {
  TempDir dir;
  dir.write("TOPUP.ANS", longBulletin());
  TerminalRun run(dir.path(), {"--show", "TOPUP.ANS", "--color=never"}, cookedMode(), 10);
  ASSERT_TRUE(run.readUntil(kPrompt)) << run.output;
  run.type("q");
  run.readToEnd();
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(run.output.find("\x1b[1;"), std::string::npos);
  EXPECT_EQ(run.output.find("\x1b[0m"), std::string::npos);
  EXPECT_NE(run.output.find("Line 08 8"), std::string::npos);
}

}  // namespace
}  // namespace quorvale::testing

namespace quorvale::testing {
namespace {

// The run's console on a terminal: white on blue, and the terminal's own
// colours back when the run is ended by SIGTERM or SIGHUP.
TEST(RunOnTerminal, SignalsGiveTheTerminalItsColoursBack) {
  for (int signalNumber : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    TempDir dir;
    writeBoard(dir, "");
    TerminalRun run(dir.path(), {}, cookedMode(), 25);
    ASSERT_TRUE(run.readUntil("Quorvale version 1.00")) << run.output;
    ASSERT_NE(run.output.find("\x1b[44m"), std::string::npos) << "blue background";
    std::size_t bannerEnd = run.output.size();
    ::kill(run.pid, signalNumber);
    run.readToEnd();
    EXPECT_EQ(run.wait(), 128 + signalNumber);
    EXPECT_NE(run.output.find("\x1b[0m", bannerEnd), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace quorvale::testing
