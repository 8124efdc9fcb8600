// A stream of byte blocks from one thread to another, in order.
//
// The writer puts blocks in and closes the stream when it has no more; the
// reader takes them out in the order they were put in. What waits in the
// queue is bounded: a writer that would go over the bound waits until the
// reader has taken enough. A reader that stops listening drops the stream,
// and from then on the writer's blocks are thrown away at once, so that a
// writer never waits for a reader that is gone.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "common/text_reader.h"

namespace quorvale {

struct BlockQueue {
  explicit BlockQueue(std::size_t most) : mostBytes(most) {}

  std::size_t mostBytes;  // what may wait at most (one block of any size always may)
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> blocks;
  std::size_t waitingBytes = 0;
  bool closed = false;   // the writer put its last block in
  bool dropped = false;  // the reader listens no more
};

// Puts a block at the end of the stream, waiting while the queue is full;
// nothing happens once the stream is closed or dropped.
void putBlock(BlockQueue& queue, std::string block);

// Ends the stream: the reader gets what is in the queue, then the end.
void closeBlocks(BlockQueue& queue);

// The next block, waiting for one; nullopt once the stream is closed and
// every block taken.
std::optional<std::string> takeBlock(BlockQueue& queue);

// The reader takes no more: the blocks waiting go, later ones are thrown
// away.
void dropBlocks(BlockQueue& queue);

// For a stream of whole lines of a text file, written in the order of the
// file: hands each block, in order, to `read` as a reader over its bytes
// (named `name`), until the stream ends. Read so, the lines are those of
// the file, unless a block holds a Ctrl-Z: then, or when `read` throws, the
// stream is dropped and the answer is false.
bool readTextBlocks(BlockQueue& queue, const std::string& name,
                    const std::function<void(TextReader&)>& read);

}  // namespace quorvale
