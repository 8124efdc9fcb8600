// The files of TriBBS that a run uses, each a path under the TriBBS
// directory (configuration line 5), each name spelled here once: the
// analysed caller log that TriBBS writes, the main caller log the run hands
// the analysed lines on to, the work file "LastCall.pas" that the analysis
// leaves holding the last entry it read, and the bulletin menu that names
// the bulletins.
//
// "LastCall.pas" is the one of them the program writes itself: the lines of
// one entry of the analysed log, each as a reader of the log gives it (cut
// at 255 characters) and ended by CR LF. Nothing reads it back. The
// bulletin menu is read here for the names of the bulletins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/text_reader.h"

namespace quorvale {

// Under the TriBBS directory, as DOS names (a backslash separates).
constexpr const char* kAnalysedLog = "Mwork\\Callers.log";
constexpr const char* kAnalysedLogFolder = "Mwork";
constexpr const char* kMainCallerLog = "Callers.log";
constexpr const char* kLastCallFile = "LastCall.pas";
constexpr const char* kBulletinMenu = "nwork\\bulletin.mnu";

// Replaces the file at `hostPath` ("LastCall.pas") by the lines of `log`
// that start from byte offset `begin` up to `end`; the reader is left after
// them.
void writeLastCall(Stage& stage, const std::string& hostPath, TextReader& log, std::uint64_t begin,
                   std::uint64_t end);

// The most bulletins the menu names.
constexpr std::size_t kMenuBulletins = 99;

// The bulletin names that the bulletin menu gives the numbers 1, 2, ... (at
// most 99; element 0 names bulletin 1): after its first line, each line
// names the next number with its first 41 characters up to a comma, except
// a line of exactly 25 blanks, which names none.
std::vector<std::string> readBulletinMenu(TextReader& menu);

}  // namespace quorvale
