// A small board for tests that call the item phases directly: a temporary
// current directory with "QUORVALE.CFG" (main bulletin MAIN.ANS / MAIN.BBS,
// TriBBS directory TRIBBS), a saved general statistics store and the main
// bulletin files holding an earlier section, empty item data and extract
// files and a bulletin menu without bulletins; the console is captured.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "board/general_stats.h"
#include "common/console.h"
#include "program_fixture.h"

namespace quorvale::testing {

// The earlier content of both main bulletin files in every test.
inline const std::string kEarlierSection = "EARLIER SECTION\r\n";

class ItemBoard {
 public:
  static constexpr const char* kMenu = "TRIBBS/NWORK/BULLETIN.MNU";

  // `stems`: configuration lines 16 to 20 by number; `counters`: general
  // counters of the saved store by number.
  explicit ItemBoard(const std::map<int, std::string>& stems = {},
                     const std::map<int, Count>& counters = {})
      : cwd_(dir_.path()) {
    std::vector<std::string> config = {"Test Board", "Sys Op", "MAIN.ANS", "MAIN.BBS", "TRIBBS"};
    config.resize(20);
    for (const auto& [line, stem] : stems) config[static_cast<std::size_t>(line - 1)] = stem;
    dir_.write("QUORVALE.CFG", dosLines(config));
    GeneralStats stats;
    for (const auto& [n, value] : counters) counter(stats, n) = value;
    dir_.write("Quorvale.Dat", formatStats(stats));
    dir_.write("MAIN.ANS", kEarlierSection);
    dir_.write("MAIN.BBS", kEarlierSection);
    // The data files as a run without "/A" leaves them, the extract files of
    // a run without item events, and a bulletin menu that names no bulletin.
    for (const char* data : {"DAT2.pas", "DAT3.pas", "DAT4.pas", "DAT5.pas"}) dir_.write(data, "");
    dir_.write("Tem2.pas", "");
    dir_.write("Tem3.pas", "");
    dir_.write("Tem4.pas", "");
    dir_.write("Tem5.pas", dosLines(std::vector<std::string>(99, "0")));
    dir_.write(kMenu, dosLines({"Bulletin menu"}));
    console::captureInto(&console_);
  }
  ~ItemBoard() { console::captureInto(nullptr); }

  void write(const std::string& name, const std::string& bytes) const { dir_.write(name, bytes); }
  void writeLines(const std::string& name, const std::vector<std::string>& lines) const {
    dir_.write(name, dosLines(lines));
  }
  std::string read(const std::string& name) const { return dir_.read(name); }
  bool exists(const std::string& name) const { return dir_.exists(name); }
  void remove(const std::string& name) const { std::filesystem::remove(dir_.file(name)); }

  // The main bulletin file's bytes after the earlier section.
  std::string appended(const std::string& name) const {
    std::string bytes = read(name);
    if (bytes.rfind(kEarlierSection, 0) != 0) return "(earlier section lost) " + bytes;
    return bytes.substr(kEarlierSection.size());
  }

  const std::string& console() const { return console_; }

 private:
  TempDir dir_;
  ScopedCurrentDirectory cwd_;
  std::string console_;
};

// The colour codes as they stand in ANSI bulletin files.
inline const std::string kYellow = "\x1b[1;33m";
inline const std::string kCyan = "\x1b[1;36m";
inline const std::string kRed = "\x1b[1;31m";
inline const std::string kWhite = "\x1b[1;37m";

inline std::string spaces(std::size_t n) {
  return std::string(n, ' ');
}

// A text right-aligned in `width` columns, as the extract files hold names.
inline std::string aligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : spaces(width - text.size()) + text;
}

}  // namespace quorvale::testing
