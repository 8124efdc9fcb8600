// The JSON export (--json FILE): every total of the board as one JSON
// document, for other programs.
//
// The document is written from the board's files as they stand in the
// current directory ("QUORVALE.CFG", "Quorvale.Dat", "NewUsers.dat",
// "DAT1.pas" to "DAT5.pas" and the history "Quorvale.sqlite"), which are
// only read: a missing data file gives
// empty totals and nothing is created. Its layout is documented in
// doc/json.md and checked by doc/quorvale.schema.json. Each top-level
// member before "history" is one row of the part table in json_export.cpp;
// a change of the
// layout raises kJsonSchemaVersion. It is written as a stream
// (publish/json_text.h): the long lists are made in pieces side by side on
// the pool it is given and the history's sums beside them.
#pragma once

#include <string>

#include "callerlog/line_report.h"
#include "common/parallel.h"
#include "fs/stage.h"

namespace quorvale {

// The version of the layout, the document's member "schema".
constexpr int kJsonSchemaVersion = 4;

// The document of the board in the current directory as `stage` shows it,
// made on the threads of `pool`, as text, members in
// the order documented, ended by a line feed; with `lines` (a run with
// --unrecognised) also the member "log_lines", what the run's analysis
// made of the caller log's lines. A missing "QUORVALE.CFG" ends the run
// with exit code 1; a data file that cannot be read stops it naming the
// file.
std::string boardTotalsText(Stage& stage, WorkPool& pool, const LineReport* lines = nullptr);

// Writes the document of the board (and `lines`, see boardTotalsText) to
// the host file `path` as it is made, never holding it whole; the file is
// replaced atomically (synced, then renamed into place).
void exportJson(Stage& stage, WorkPool& pool, const std::string& path,
                const LineReport* lines = nullptr);

}  // namespace quorvale
