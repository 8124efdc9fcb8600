#include "common/block_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/failure.h"

namespace quorvale {
namespace {

// Waits, without a time limit, until another thread sets `flag`.
void awaitFlag(const std::atomic<bool>& flag) {
  while (!flag.load()) std::this_thread::yield();
}

TEST(BlockQueue, BlocksComeOutInTheirOrderThenTheEnd) {
  BlockQueue queue(100);
  putBlock(queue, "one");
  putBlock(queue, "");
  putBlock(queue, "three");
  closeBlocks(queue);
  putBlock(queue, "after the close");
  EXPECT_EQ(takeBlock(queue), "one");
  EXPECT_EQ(takeBlock(queue), "");
  EXPECT_EQ(takeBlock(queue), "three");
  EXPECT_EQ(takeBlock(queue), std::nullopt);
  EXPECT_EQ(takeBlock(queue), std::nullopt);
}

// A block larger than the bound goes into an empty queue at once; the next
// put waits until the reader has taken it.
TEST(BlockQueue, AWriterOverTheBoundWaitsUntilTheReaderTakes) {
  BlockQueue queue(2);
  putBlock(queue, "abcd");
  std::atomic<bool> putting{false};
  std::atomic<bool> put{false};
  std::thread writer([&] {
    putting = true;
    putBlock(queue, "ef");
    put = true;
  });
  awaitFlag(putting);
  // Nothing has been taken: the put cannot have returned.
  EXPECT_FALSE(put.load());
  EXPECT_EQ(takeBlock(queue), "abcd");
  writer.join();
  EXPECT_TRUE(put.load());
  closeBlocks(queue);
  EXPECT_EQ(takeBlock(queue), "ef");
  EXPECT_EQ(takeBlock(queue), std::nullopt);
}

// A reader that drops the stream frees a writer that waits, and every later
// put returns at once; what was waiting and what comes later never comes out.
TEST(BlockQueue, AfterADropPutsReturnAtOnceAndNothingMoreComesOut) {
  BlockQueue queue(1);
  putBlock(queue, "waiting");
  std::atomic<bool> putting{false};
  std::thread writer([&] {
    putting = true;
    putBlock(queue, "held back");
  });
  awaitFlag(putting);
  dropBlocks(queue);
  writer.join();
  putBlock(queue, "later");
  putBlock(queue, "and later");
  closeBlocks(queue);
  EXPECT_EQ(takeBlock(queue), std::nullopt);
}

// The lines the reader of each block gives, block after block.
struct BlockLines {
  bool whole = false;
  std::vector<std::string> lines;
  std::vector<std::string> names;  // of each block's reader
};

BlockLines readBlocks(const std::vector<std::string>& blocks, bool throwOnSecond = false) {
  BlockQueue queue(1 << 20);
  for (const std::string& block : blocks) putBlock(queue, block);
  closeBlocks(queue);
  BlockLines got;
  got.whole = readTextBlocks(queue, "Tem9.pas", [&](TextReader& reader) {
    if (throwOnSecond && got.names.size() == 1) fail("Tem9.pas: line 1: refused");
    got.names.push_back(reader.name());
    while (!reader.atEnd()) got.lines.push_back(reader.readLine());
  });
  // Whatever the answer, the stream was read to its end or dropped.
  putBlock(queue, "late");
  EXPECT_TRUE(queue.blocks.empty());
  return got;
}

std::vector<std::string> linesOf(const std::string& text) {
  TextReader reader = TextReader::fromBytes(text);
  std::vector<std::string> lines;
  while (!reader.atEnd()) lines.push_back(reader.readLine());
  return lines;
}

// Blocks cut at line ends read as the file they make up: empty lines, lone
// LF and CR line ends, a line longer than a line may be (cut as in a file),
// a last line without a line end.
TEST(BlockQueue, TheLinesOfTheBlocksAreThoseOfTheFile) {
  const std::vector<std::string> blocks = {"first\r\n\r\nthird\r\n", "lone LF\nlone CR\r",
                                           std::string(300, 'L') + "\r\n", "",
                                           "last without an end"};
  std::string file;
  for (const std::string& block : blocks) file += block;
  BlockLines got = readBlocks(blocks);
  EXPECT_TRUE(got.whole);
  EXPECT_EQ(got.lines, linesOf(file));
  EXPECT_EQ(got.lines.size(), 7u);
  EXPECT_EQ(got.names, std::vector<std::string>(blocks.size(), "Tem9.pas"));
}

// A Ctrl-Z ends a file, but ends only its block in a stream: the stream is
// refused at that block, and a callback that throws refuses it too.
TEST(BlockQueue, ACtrlZOrAFailureRefusesTheStream) {
  const std::vector<std::string> ctrlZ = {"one\r\n", "two\r\n\x1a", "three\r\n"};
  BlockLines got = readBlocks(ctrlZ);
  EXPECT_FALSE(got.whole);
  EXPECT_EQ(got.lines, std::vector<std::string>{"one"});

  const std::vector<std::string> plain = {"one\r\n", "two\r\n", "three\r\n"};
  got = readBlocks(plain, true);
  EXPECT_FALSE(got.whole);
  EXPECT_EQ(got.lines, std::vector<std::string>{"one"});
}

}  // namespace
}  // namespace quorvale
