// A stream of byte blocks of whole lines of a text file, folded in order on
// a line of tasks of the pool while the writer goes on.
//
// The writer puts blocks in and closes the stream when it has no more; the
// stream's `begin` runs first, then `fold` reads each block, in the order
// they were put in, as a reader over its bytes; blocks put one after the
// other are handed on together, up to a quarter of the bound, so that each
// task has enough to do. What waits is bounded: a
// writer that would go over the bound waits (running the pool's tasks)
// until the folds have caught up. A block with a Ctrl-Z, or a `begin` or
// `fold` that throws, refuses the stream: from then on the blocks are
// thrown away at once, so that a writer never waits for folds that will
// not happen.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "fs/text_reader.h"

namespace quorvale {

// Blocks are handed to the folds once they make this part of the bound.
constexpr std::size_t kBlocksPerBound = 4;

struct BlockStream {
  explicit BlockStream(std::size_t mostBytes) : line(mostBytes) {}
  // Waits for the folds handed.
  ~BlockStream();
  BlockStream(const BlockStream&) = delete;
  BlockStream& operator=(const BlockStream&) = delete;

  WorkPool* pool = nullptr;  // nullptr: not started, every block is thrown away
  std::string name;          // of the file whose lines the blocks are
  std::function<void(TextReader&)> fold;
  TaskLine line;  // its bound: what may wait at most (one block of any size always may)
  std::vector<std::string> pending;  // blocks put and not yet handed to the line
  std::size_t pendingBytes = 0;
  std::atomic<bool> refused{false};
  bool closed = false;  // the writer put its last block in
};

// Starts the stream on `pool`: hands `begin` to its line, and `fold`
// will read the blocks of the lines of the file `name`.
void startBlocks(BlockStream& stream, WorkPool& pool, std::string name, std::function<void()> begin,
                 std::function<void(TextReader&)> fold);

// Hands a block to be folded after those before it, waiting while the
// stream is full; nothing happens once the stream is closed or refused, or
// when it was never started.
void putBlock(BlockStream& stream, std::string block);

// Ends the stream: no block is taken after it.
void closeBlocks(BlockStream& stream);

// Waits for every fold handed; whether the stream was started, closed and
// never refused, that is whether every block was folded as the lines of
// the file.
bool finishBlocks(BlockStream& stream);

}  // namespace quorvale
