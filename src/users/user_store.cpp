#include "users/user_store.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <optional>

#include "board/user_line.h"
#include "common/console.h"
#include "common/failure.h"
#include "common/name_index.h"
#include "common/parallel.h"
#include "common/text.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "fs/phase_context.h"
#include "fs/text_pieces.h"

namespace quorvale {

namespace {

// What an overflowing total names.
const std::string kUserTotalWhat = std::string(kUserDataFile) + ": a user's total";

constexpr std::size_t kHeaderIndent = 22;
constexpr const char* kHeaderLabels = "User Name  U/L  D/L Door Mess Page Bull Ques";

// Reads a record from one whole line; false when readUserRecord must settle it.
bool parseRecordLine(std::string_view line, UserRecord& record) {
  return parseUserLine(line, record.nameField, record.counts);
}

void readUserRecord(TextReader& reader, UserRecord& record) {
  readUserLine(reader, record.nameField, record.counts);
}

std::string headerLines(std::size_t trailingBlanks, std::size_t underscores) {
  std::string out = blanks(kHeaderIndent) + kHeaderLabels + blanks(trailingBlanks) + "\r\n";
  out += blanks(kHeaderIndent) + repeated('_', underscores) + "\r\n";
  return out;
}

UserTable readRecordsInPieces(TextReader& reader, WorkPool& pool);

UserTable readUserDataFile(TextReader& reader, WorkPool& pool) {
  reader.skipHeaderLines(2);
  return readRecordsInPieces(reader, pool);
}

}  // namespace

UserTable readUserRecords(TextReader& reader) {
  UserTable table;
  while (!reader.atEnd()) readUserRecord(reader, table.emplace_back());
  return table;
}

namespace {

// The entries of a table by name field. A hand-edited data file may hold one
// name more than once; every such entry receives every matching line. The
// order in which they receive it tells only which total a failure names
// when a sum leaves 32 bits and the run stops: the user store's merge walks
// the table from its first entry, so the earliest entry of a name comes
// first (the item merge keeps its own order, see items/item_phase.cpp).
using EntryIndex = NameEntries;

EntryIndex indexOf(const UserTable& table) {
  EntryIndex index;
  index.order = EntryOrder::kEarliestFirst;
  for (const UserRecord& record : table) addEntry(index, record.nameField);
  return index;
}

// Folds a line into the table, where `first` is the first entry of its name
// (kNoName: no entry has it).
// With `touches`, notes the entry it reaches.
void foldRecord(UserTable& table, EntryIndex& index, const UserRecord& line, std::uint32_t first,
                UserTouches* touches) {
  if (first == kNoName) {
    addEntry(index, line.nameField);
    table.push_back(line);
    if (touches != nullptr) touches->touch(static_cast<std::uint32_t>(table.size() - 1), {});
    return;
  }
  if (touches != nullptr) {
    if (nextEntry(index, first) != kNoName) touches->oneEntryEach = false;
    touches->touch(first, table[first].counts);
  }
  for (std::uint32_t i = first; i != kNoName; i = nextEntry(index, i)) {
    UserRecord& entry = table[i];
    for (std::size_t k = 0; k < kUserCounts; ++k) {
      increase(entry.counts[k], line.counts[k], kUserTotalWhat);
    }
  }
}

void mergeRecord(UserTable& table, EntryIndex& index, const UserRecord& line,
                 UserTouches* touches) {
  foldRecord(table, index, line, firstEntry(index, line.nameField), touches);
}

// Merges the records from where `extract` stands to its end.
void mergeRest(UserTable& table, EntryIndex& index, TextReader& extract, UserTouches* touches) {
  UserRecord line;
  while (!extract.atEnd()) {
    readUserRecord(extract, line);
    mergeRecord(table, index, line, touches);
  }
}

constexpr std::uint64_t kRecordPiece = std::uint64_t{1} << 20;

// Pieces read ahead of the merge: reading is quicker than merging, so a few
// readers keep it busy, and what the pieces hold stays small.
constexpr std::size_t kPiecesAhead = 4;

// The records of one piece of an extract, read on their own: each a whole
// line of the form nearly every line has. A line of any other form is left
// to the reading of the whole extract (`readAlone` false).
struct RecordPiece {
  std::vector<UserRecord> records;
  bool readAlone = true;
  bool reachedEnd = false;  // the extract ended within the piece
  std::exception_ptr failure;
};

void readPiece(const TextReader& extract, const TextPiece& at, RecordPiece& piece) {
  try {
    TextReader reader = extract.another();
    reader.seek(at.begin);
    while (!reader.atEnd() && reader.offset() < at.end) {
      std::string_view text = reader.readLineView();
      UserRecord& record = piece.records.emplace_back();
      if (text.size() >= kMaxText || !parseRecordLine(text, record)) {
        piece.readAlone = false;
        return;
      }
    }
    piece.reachedEnd = reader.atEnd();
  } catch (...) {
    piece.failure = std::current_exception();
  }
}

// Reads the records from where `reader` stands side by side in pieces (cut
// at line starts by a reader of its own, by the reading rule of any file:
// what a Ctrl-Z is followed by is for the reading of the pieces to judge)
// and hands the records of each piece to takeRecords() in order; from the
// first piece that cannot be read on its own, readRest() reads on from its
// start as on one thread, its line numbers those of one reading.
template <typename TakeRecords, typename ReadRest>
void readInPieces(TextReader& reader, WorkPool& pool, TakeRecords&& takeRecords,
                  ReadRest&& readRest) {
  long line = reader.lineNumber();  // of the next piece's first line
  TextReader splitter = reader.another(TextSource::kAnyFile);
  std::vector<TextPiece> pieces = splitAtLineStarts(splitter, reader.offset(), kRecordPiece);
  std::vector<RecordPiece> read(pieces.size());
  PieceSteps steps;
  steps.alone = [&](std::size_t i) { readPiece(reader, pieces[i], read[i]); };
  steps.follows = [&](std::size_t i) { return !read[i].failure && read[i].readAlone; };
  steps.join = [&](std::size_t i) {
    // A piece read alone holds one record per line.
    line += static_cast<long>(read[i].records.size());
    takeRecords(read[i].records);
    read[i].records = std::vector<UserRecord>();
    return read[i].reachedEnd;
  };
  steps.redo = [&](std::size_t i) {
    read[i] = RecordPiece();
    reader.seek(pieces[i].begin, line);
    readRest();
    return true;
  };
  runPieces(pool, std::min<unsigned>(pool.jobs, kPiecesAhead), kPiecesAhead, pieces.size(), steps);
}

// The records from where `reader` stands to its end.
UserTable readRecordsInPieces(TextReader& reader, WorkPool& pool) {
  if (pool.jobs <= 1) return readUserRecords(reader);
  UserTable table;
  readInPieces(
      reader, pool,
      [&table](std::vector<UserRecord>& records) {
        std::move(records.begin(), records.end(), std::back_inserter(table));
      },
      [&] {
        while (!reader.atEnd()) readUserRecord(reader, table.emplace_back());
      });
  return table;
}

}  // namespace

void mergeUserLines(UserTable& table, TextReader& extract, WorkPool& pool, UserTouches* touches) {
  EntryIndex index = indexOf(table);
  if (pool.jobs <= 1) {
    mergeRest(table, index, extract, touches);
    return;
  }
  readInPieces(
      extract, pool,
      [&](std::vector<UserRecord>& records) {
        for (const UserRecord& record : records) mergeRecord(table, index, record, touches);
      },
      [&] { mergeRest(table, index, extract, touches); });
}

namespace {

void appendUserRecord(std::string& out, const UserRecord& record) {
  appendUserLine(out, record.nameField, record.counts);
}

}  // namespace

std::string newUserDataHeader() {
  return headerLines(1, 44);
}

std::string savedUserDataHeader() {
  return headerLines(2, 38);
}

namespace {

// Records formatted on one thread at a time when the table is formatted
// side by side.
constexpr std::size_t kFormatPiece = 8192;

void appendRecords(std::string& out, const UserTable& table, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    appendUserRecord(out, table[i]);
    out += "\r\n";
  }
}

}  // namespace

std::string formatUserData(const UserTable& table, WorkPool& pool) {
  std::string out = savedUserDataHeader();
  out.reserve(out.size() + table.size() * 103);
  std::size_t pieces = (table.size() + kFormatPiece - 1) / kFormatPiece;
  unsigned jobs = pool.jobs;
  if (jobs <= 1 || pieces <= 1) {
    appendRecords(out, table, 0, table.size());
    return out;
  }
  std::vector<std::string> texts(pieces);
  runInOrder(
      pool, pieces, jobs, jobs + 2,
      [&](std::size_t i) {
        texts[i].reserve(kFormatPiece * 103);
        appendRecords(texts[i], table, i * kFormatPiece,
                      std::min(table.size(), (i + 1) * kFormatPiece));
      },
      [&](std::size_t i) {
        out += texts[i];
        std::string().swap(texts[i]);
      });
  return out;
}

namespace {

void createUserData(PhaseContext& context, const std::string& path) {
  Stage& stage = context.stage;
  console::writeLine("User Data file not found...  Creating new data", context.console);
  replaceFile(stage, path, newUserDataHeader());
}

}  // namespace

std::optional<UserTable> readUserData(PhaseContext& context, DataRead mode) {
  Stage& stage = context.stage;
  std::string path = hostPath(stage, kUserDataFile);
  std::optional<TextReader> reader;
  if (mode == DataRead::kOrFail) {
    reader = TextReader::openOrFail(stage, path, path, TextSource::kOwnFile);
  } else {
    reader = TextReader::openIfPresent(stage, path, path, TextSource::kOwnFile);
  }
  if (!reader && mode != DataRead::kOrCreate) return std::nullopt;
  if (!reader) {
    createUserData(context, path);
    reader = TextReader::openOrFail(stage, path, path, TextSource::kOwnFile);
  }
  if (mode != DataRead::kChecked) return readUserDataFile(*reader, context.pool);
  reader->skipHeaderLines(2);
  UserRecord record;  // each record read in turn; no table is kept
  while (!reader->atEnd()) readUserRecord(*reader, record);
  return UserTable{};
}

void mergeUserExtract(PhaseContext& context, UserTable& table, UserTouches* touches) {
  Stage& stage = context.stage;
  std::string path = hostPath(stage, kUserExtractFile);
  TextReader extract = TextReader::openOrFail(stage, path, path);
  mergeUserLines(table, extract, context.pool, touches);
}

std::optional<UserTable> touchedDifference(const UserTable& after, const UserTouches& touches) {
  if (!touches.oneEntryEach) return std::nullopt;
  UserTable lines;
  lines.reserve(touches.entries.size());
  for (std::size_t k = 0; k < touches.entries.size(); ++k) {
    UserRecord record = after[touches.entries[k]];
    for (std::size_t c = 0; c < kUserCounts; ++c) record.counts[c] -= touches.before[k][c];
    lines.push_back(std::move(record));
  }
  return lines;
}

namespace {

// The records of one block of the user extract, each with the hash of its
// name; the entries are kept from block to block, so that their names keep
// their room.
struct BlockRecords {
  std::vector<UserRecord> records;
  std::vector<std::uint32_t> hashes;
  std::size_t count = 0;
};

// Merges a block of whole lines: its records are read first, by the rule of
// the file, then folded in in order while what their lookups touch is
// fetched ahead.
void mergeBlock(UserTable& table, EntryIndex& index, TextReader& lines, BlockRecords& block,
                UserTouches& touches) {
  block.count = 0;
  while (!lines.atEnd()) {
    if (block.count == block.records.size()) {
      block.records.emplace_back();
      block.hashes.emplace_back();
    }
    UserRecord& record = block.records[block.count];
    readUserRecord(lines, record);
    block.hashes[block.count++] = nameHash(record.nameField);
  }
  foldFetchingAhead(
      index, block.count, [&block](std::size_t i) { return block.hashes[i]; },
      [&table](std::uint32_t entry) { __builtin_prefetch(&table[entry]); },
      [&](std::size_t i) {
        const UserRecord& line = block.records[i];
        foldRecord(table, index, line, firstEntryByHash(index, line.nameField, block.hashes[i]),
                   &touches);
      });
}

}  // namespace

void startUserMerge(Stage& stage, BlockStream& blocks, WorkPool& pool, UserTableAhead& ahead) {
  struct Merge {
    std::optional<EntryIndex> index;
    BlockRecords block;
  };
  auto merge = std::make_shared<Merge>();
  auto load = [&stage, &pool, &ahead, merge] {
    PhaseContext context{stage, pool};
    std::optional<UserTable> table = readUserData(context, DataRead::kIfAny);
    ahead.dataFileMissing = !table;
    if (table) ahead.table = std::move(*table);
    merge->index = indexOf(ahead.table);
  };
  auto fold = [&ahead, merge](TextReader& lines) {
    mergeBlock(ahead.table, *merge->index, lines, merge->block, ahead.touches);
  };
  startBlocks(blocks, pool, kUserExtractFile, load, fold);
}

UserTable loadAndMergeUsers(PhaseContext& context, std::optional<UserTableAhead> ahead,
                            UserTouches* touches) {
  Stage& stage = context.stage;
  if (!ahead) {
    UserTable table = std::move(*readUserData(context, DataRead::kOrCreate));
    mergeUserExtract(context, table, touches);
    return table;
  }
  if (ahead->dataFileMissing) createUserData(context, hostPath(stage, kUserDataFile));
  if (touches != nullptr) *touches = std::move(ahead->touches);
  return std::move(ahead->table);
}

bool readsBackAsItStands(const UserTable& table) {
  for (const UserRecord& record : table) {
    const std::string& name = record.nameField;
    if (name.size() != kNameFieldWidth || name.find_first_of("\r\n\x1a") != std::string::npos) {
      return false;
    }
  }
  return true;
}

void saveUserData(PhaseContext& context, const UserTable& table) {
  Stage& stage = context.stage;
  replaceFile(stage, hostPath(stage, kUserDataFile), formatUserData(table, context.pool));
}

}  // namespace quorvale
