/*
 * Gathers a writer's blocks into batches and folds them as tasks on one line of a pool. The
 * writer's calls share the pending blocks and the closed flag without a lock, so they must not
 * overlap. The atomic refused flag is how a failed task stops them and the tasks after it.
 */
#include "fs/block_stream.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace quorvale {

namespace {

// Runs a step of the stream unless it was refused; a step that throws
// refuses it.
template <typename Step>
void runStep(BlockStream& stream, Step&& step) {
  if (stream.refused.load()) return;
  try {
    step();
  } catch (...) {
    stream.refused.store(true);
  }
}

}  // namespace

BlockStream::~BlockStream() {
  // The tasks hold a reference to the stream, so they must end before its members go.
  if (pool != nullptr) waitForLine(*pool, line);
}

void startBlocks(BlockStream& stream, WorkPool& pool, std::string name, std::function<void()> begin,
                 std::function<void(TextReader&)> fold) {
  stream.pool = &pool;
  stream.name = std::move(name);
  stream.fold = std::move(fold);
  handTask(pool, stream.line, [&stream, begin = std::move(begin)] { runStep(stream, begin); });
}

namespace {

// Hands the blocks put since the last hand-over to one task, which folds
// them one after the other.
void handPending(BlockStream& stream) {
  // Shared, so that copying the task copies no bytes and its const call can still move them out.
  auto blocks = std::make_shared<std::vector<std::string>>(std::move(stream.pending));
  stream.pending.clear();
  std::size_t size = stream.pendingBytes;
  stream.pendingBytes = 0;
  auto fold = [&stream, blocks] {
    for (std::string& bytes : *blocks) {
      // Checked for each block, so a refusal also skips the rest of its batch.
      runStep(stream, [&stream, &bytes] {
        if (std::memchr(bytes.data(), 0x1A, bytes.size()) != nullptr) {
          stream.refused.store(true);
          return;
        }
        TextReader reader = TextReader::fromBytes(std::move(bytes), stream.name);
        stream.fold(reader);
      });
    }
  };
  handTask(*stream.pool, stream.line, std::move(fold), size);
}

}  // namespace

void putBlock(BlockStream& stream, std::string block) {
  if (stream.pool == nullptr || stream.closed || stream.refused.load()) return;
  stream.pendingBytes += block.size();
  stream.pending.push_back(std::move(block));
  // With a bound of 1 the share is 0, so each block, even an empty one, is handed on alone.
  if (stream.pendingBytes >= stream.line.most / kBlocksPerBound) handPending(stream);
}

void closeBlocks(BlockStream& stream) {
  if (stream.pool != nullptr && !stream.closed && !stream.refused.load() &&
      !stream.pending.empty()) {
    handPending(stream);
  }
  stream.closed = true;
}

bool finishBlocks(BlockStream& stream) {
  if (stream.pool == nullptr) return false;
  // The wait comes first because the last fold can still refuse the stream.
  waitForLine(*stream.pool, stream.line);
  return stream.closed && !stream.refused.load();
}

}  // namespace quorvale
