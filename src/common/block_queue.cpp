/*
 * Each function that touches the queue holds its one mutex, and writer and reader wait on the same
 * condition variable, so changes wake all waiters. Under that lock waitingBytes stays equal to the
 * summed sizes of the queued blocks. readTextBlocks runs its callback with the lock released, so
 * the writer can go on meanwhile.
 */
#include "common/block_queue.h"

#include <cstring>
#include <utility>

namespace quorvale {

void putBlock(BlockQueue& queue, std::string block) {
  std::unique_lock<std::mutex> hold(queue.mutex);
  std::size_t size = block.size();
  // An empty queue admits any size: with mostBytes 2, a 4-byte block enters at once, but a 2-byte
  // block behind it waits, as 4 + 2 > 2.
  queue.changed.wait(hold, [&queue, size] {
    return queue.closed || queue.dropped || queue.blocks.empty() ||
           queue.waitingBytes + size <= queue.mostBytes;
  });
  if (queue.closed || queue.dropped) return;
  queue.waitingBytes += block.size();
  queue.blocks.push_back(std::move(block));
  queue.changed.notify_all();
}

void closeBlocks(BlockQueue& queue) {
  std::lock_guard<std::mutex> hold(queue.mutex);
  queue.closed = true;
  queue.changed.notify_all();
}

std::optional<std::string> takeBlock(BlockQueue& queue) {
  std::unique_lock<std::mutex> hold(queue.mutex);
  queue.changed.wait(hold, [&queue] { return queue.closed || !queue.blocks.empty(); });
  if (queue.blocks.empty()) return std::nullopt;
  std::string block = std::move(queue.blocks.front());
  queue.blocks.pop_front();
  queue.waitingBytes -= block.size();
  queue.changed.notify_all();
  return block;
}

void dropBlocks(BlockQueue& queue) {
  std::lock_guard<std::mutex> hold(queue.mutex);
  queue.dropped = true;
  queue.blocks.clear();
  queue.waitingBytes = 0;
  queue.changed.notify_all();
}

bool readTextBlocks(BlockQueue& queue, const std::string& name,
                    const std::function<void(TextReader&)>& read) {
  try {
    while (std::optional<std::string> block = takeBlock(queue)) {
      // Tested before reading, so not even the lines ahead of the Ctrl-Z reach `read`.
      if (std::memchr(block->data(), 0x1A, block->size()) != nullptr) {
        dropBlocks(queue);
        return false;
      }
      TextReader reader = TextReader::fromBytes(std::move(*block), name);
      read(reader);
    }
  } catch (...) {
    dropBlocks(queue);
    return false;
  }
  return true;
}

}  // namespace quorvale
