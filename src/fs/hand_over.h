// The hand-over of the counted caller log, done by the commit (commit.h)
// once its commit point has passed: the counted lines are appended to the
// main log, and with rotation those bytes are removed from the counted log.
//
// The lines are read through a second name of the counted log (pinFile())
// when the file system has hard links, so that a log replaced meanwhile (a
// new log put in its place) still gives the bytes that were counted; the
// bytes are removed only from the file that was counted, and only once
// (the removal gives the log a new file). Without a second name the hash of
// the log's first bytes tells whether they still stand there. Every step
// can be done again by a run that completes an interrupted commit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/parallel.h"
#include "fs/content_hash.h"
#include "fs/stage.h"

namespace quorvale {

// The lines of a text file appended to another by the commit: the bytes of
// `source` from `sourceBegin` (a line start) up to `sourceLength` are read
// by the reading rules of text_reader.h and each line is appended, cut at
// 255 characters and ended by CR LF, in place, to `target` (created when
// missing), after everything the target holds when the hand-over begins
// (by the append rule of files.h), in room set aside at once.
struct DeferredAppend {
  std::string target;
  std::string source;
  std::uint64_t sourceLength = 0;
  ContentHash sourceHash;         // of the first `sourceLength` bytes, to recognise them later
  bool removeFromSource = false;  // afterwards the source loses exactly those bytes
  std::string pinned;             // pinFile(source) when the bytes were read; may be empty
  std::uint64_t sourceBegin = 0;  // the bytes before it were handed over by an earlier run
  // Where there is no pinned name: a name that reads the file as the run
  // read it (TextReader::reopenName()), whatever took its name since. Not
  // kept in the journal.
  std::string counted = {};
};

// A carrying over announced in the journal before its write: the bytes of
// the old source from `from` up to `to` go to the end of the rotated log,
// which is `destination` bytes long just before.
struct CarryIntent {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::uint64_t destination = 0;
};

// The hand-over as the commit's journal records it.
struct HandOverStep {
  DeferredAppend append;
  std::uint64_t targetLength = 0;        // of the append's target before it
  std::string pinned;                    // a second name of the source's file; empty: none
  bool appended = false;                 // the journal says the append was done
  bool firstVersion = false;             // written by an earlier version of the journal
  std::optional<std::uint64_t> at = {};  // the "at" mark: where the append began
  // The last "carried" mark: the bytes of the old source that the rotated
  // one holds; 0: none.
  std::uint64_t carried = 0;
  // The last "carrying" mark when no "carried" mark follows it: the
  // carrying over it announces may or may not have reached the rotated
  // log. (Its FROM is what the run that made it found carried: a later
  // mark stands for the earlier ones.)
  std::optional<CarryIntent> carrying = {};
};

// The marks the hand-over adds to the commit's journal after its end line.
constexpr const char* kAppendedMark = "appended";
// Where the hand-over's first byte goes in the main log, marked (and
// synced) before it writes any ("at" TAB N).
constexpr const char* kAtMark = "at";
// The rotation's marks: how many bytes of the old log the new one holds,
// once when it takes the old one's place and again after the bytes that
// reached the old one meanwhile were carried over ("carried" TAB N).
constexpr const char* kCarriedMark = "carried";
// Made (and synced) before each carrying over writes a byte: "carrying" TAB
// FROM TAB TO TAB LENGTH (CarryIntent), so that a run completing the commit
// after a kill between the write and its "carried" mark finds the bytes
// already carried and does not carry them twice.
constexpr const char* kCarryingMark = "carrying";

// Appends the counted lines (unless `step.appended`) on up to four threads
// of `pool`, where the "at" mark says or after everything the main log
// holds (marked "at" through `mark` first), then marks the journal
// "appended", then removes
// the counted bytes from the source when asked and it is still the counted
// file (marking how far the rotated log holds the old one's bytes), or,
// when the rotated log already took the old one's place, carries over what
// reached the old one meanwhile; then removes the pinned name. Returns the
// bytes the source still holds after a removal (0 without one).
// `recovering`: the run that recorded the step may have done part of it;
// the counted bytes are then checked by their hash first, and a failure
// names `journalPath` as the way to go on without it.
std::uint64_t handOver(WorkPool& pool, const HandOverStep& step, const std::string& journalPath,
                       bool recovering, const std::function<void(const std::string&)>& mark);

// Stops the run unless the bytes to be appended are still those counted:
// the first `sourceLength` bytes, read through the pinned name or the
// run's own name of the file (DeferredAppend::counted), have the hash of
// the append.
void requireCountedBytes(const DeferredAppend& append);

// Stops the run when the counted bytes are to be removed from the source
// and the folder that holds its file (the one a symbolic link names) cannot
// be written: the rotation puts a new file there, after the commit point.
void requireRotatableSource(const DeferredAppend& append);

// Gives a file a second name beside it, "<path>.qvlog" (a hard link), so
// that what it held stays readable when a new file takes its name; empty
// when the file system has no hard links. The name goes with `stage` when
// it ends before its commit point, or when the commit has used it.
std::string pinFile(Stage& stage, const std::string& path);

}  // namespace quorvale
