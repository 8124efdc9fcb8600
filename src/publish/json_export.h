// The JSON export (--json FILE): every total of the board as one JSON
// document, for other programs.
//
// The document is built from the board's files as they stand in the
// current directory ("QUORVALE.CFG", "Quorvale.Dat", "NewUsers.dat",
// "DAT1.pas" to "DAT5.pas" and the history "Quorvale.sqlite"), which are
// only read: a missing data file gives
// empty totals and nothing is created. Its layout is documented in
// doc/json.md and checked by doc/quorvale.schema.json. Each top-level
// member is one row of the part table in json_export.cpp; a change of the
// layout raises kJsonSchemaVersion.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "callerlog/line_report.h"
#include "fs/stage.h"

namespace quorvale {

// The version of the layout, the document's member "schema".
constexpr int kJsonSchemaVersion = 3;

// The document of the board in the current directory, members in the order
// documented; with `lines` (a run with --unrecognised) also the member
// "log_lines", what the run's analysis made of the caller log's lines. A
// missing "QUORVALE.CFG" ends the run with exit code 1; a data file that
// cannot be read stops it naming the file.
nlohmann::ordered_json boardTotals(Stage& stage, const LineReport* lines = nullptr);

// Writes `document` to the host file `path` as UTF-8 text, indented by two
// blanks and ended by a line feed; the file is replaced atomically.
void writeJsonFile(Stage& stage, const std::string& path, const nlohmann::ordered_json& document);

// Writes the document of the board (and `lines`, see boardTotals) to `path`.
void exportJson(Stage& stage, const std::string& path, const LineReport* lines = nullptr);

}  // namespace quorvale
