#include "fs/block_stream.h"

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

// The lines the folds of the stream gave, block after block.
struct BlockLines {
  bool whole = false;
  bool begun = false;
  std::vector<std::string> lines;
  std::vector<std::string> names;  // of each block's reader
};

// Folds the blocks through a stream of the bound `most` (1: each block is
// folded on its own).
BlockLines foldBlocks(const std::vector<std::string>& blocks, bool throwOnSecond = false,
                      bool close = true, std::size_t most = 1) {
  WorkPool pool(3);
  BlockLines got;
  BlockStream stream(most);
  startBlocks(
      stream, pool, "Tem9.pas", [&got] { got.begun = true; },
      [&](TextReader& reader) {
        if (throwOnSecond && got.names.size() == 1) fail("Tem9.pas: line 1: refused");
        got.names.push_back(reader.name());
        while (!reader.atEnd()) got.lines.push_back(reader.readLine());
      });
  for (const std::string& block : blocks) putBlock(stream, block);
  if (close) closeBlocks(stream);
  putBlock(stream, "after the close\r\n");
  got.whole = finishBlocks(stream);
  return got;
}

std::vector<std::string> linesOf(const std::string& text) {
  TextReader reader = TextReader::fromBytes(text);
  std::vector<std::string> lines;
  while (!reader.atEnd()) lines.push_back(reader.readLine());
  return lines;
}

// Blocks cut at line ends read as the file they make up, after `begin`:
// empty lines, lone LF and CR line ends, a line longer than a line may be
// (cut as in a file), a last line without a line end; nothing is taken
// after the close.
TEST(BlockStream, TheLinesOfTheBlocksAreThoseOfTheFileInOrder) {
  const std::vector<std::string> blocks = {"first\r\n\r\nthird\r\n", "lone LF\nlone CR\r",
                                           std::string(300, 'L') + "\r\n", "",
                                           "last without an end"};
  std::string file;
  for (const std::string& block : blocks) file += block;
  BlockLines got = foldBlocks(blocks);
  EXPECT_TRUE(got.whole);
  EXPECT_TRUE(got.begun);
  EXPECT_EQ(got.lines, linesOf(file));
  EXPECT_EQ(got.lines.size(), 7u);
  EXPECT_EQ(got.names, std::vector<std::string>(blocks.size(), "Tem9.pas"));

  // Blocks that make less than a quarter of the bound are handed on
  // together, which reads the same lines.
  BlockLines together = foldBlocks(blocks, false, true, 1 << 20);
  EXPECT_TRUE(together.whole);
  EXPECT_EQ(together.lines, got.lines);
  EXPECT_EQ(together.names, got.names);
}

// A Ctrl-Z ends a file, but ends only its block in a stream: the stream is
// refused at that block; a fold that throws refuses it too, and so does a
// stream never closed. Nothing is folded after the refusal.
TEST(BlockStream, ACtrlZAFailureOrNoCloseRefusesTheStream) {
  const std::vector<std::string> ctrlZ = {"one\r\n", "two\r\n\x1a", "three\r\n"};
  BlockLines got = foldBlocks(ctrlZ);
  EXPECT_FALSE(got.whole);
  EXPECT_EQ(got.lines, std::vector<std::string>{"one"});

  const std::vector<std::string> plain = {"one\r\n", "two\r\n", "three\r\n"};
  got = foldBlocks(plain, true);
  EXPECT_FALSE(got.whole);
  EXPECT_EQ(got.lines, std::vector<std::string>{"one"});

  got = foldBlocks(plain, false, false);
  EXPECT_FALSE(got.whole);
  EXPECT_EQ(got.lines.size(), 4u);  // the block put last was taken: no close came before it
}

// A `begin` that throws refuses the stream before any block; a stream
// never started takes nothing.
TEST(BlockStream, AFailingBeginOrNoStartTakesNothing) {
  WorkPool pool(2);
  int folds = 0;
  {
    BlockStream stream(1);
    startBlocks(
        stream, pool, "Tem9.pas", [] { fail("DAT1.pas: cannot read it"); },
        [&folds](TextReader&) { ++folds; });
    putBlock(stream, "one\r\n");
    closeBlocks(stream);
    EXPECT_FALSE(finishBlocks(stream));
  }
  BlockStream idle(1);
  putBlock(idle, "one\r\n");
  closeBlocks(idle);
  EXPECT_FALSE(finishBlocks(idle));
  EXPECT_EQ(folds, 0);
}

// A block larger than the bound is taken at once; the next put waits until
// the fold before it has run.
TEST(BlockStream, AWriterOverTheBoundWaitsForTheFolds) {
  WorkPool pool(2);
  std::atomic<bool> folding{false};
  std::atomic<bool> release{false};
  std::vector<std::string> lines;
  BlockStream stream(2);
  startBlocks(
      stream, pool, "Tem9.pas", [] {},
      [&](TextReader& reader) {
        folding = true;
        awaitFlag(release);
        while (!reader.atEnd()) lines.push_back(reader.readLine());
      });
  putBlock(stream, "abcd\r\n");
  awaitFlag(folding);
  putBlock(stream, "e\r\n");  // waits behind the fold that runs: the stream is full
  std::atomic<bool> putting{false};
  std::atomic<bool> put{false};
  std::thread writer([&] {
    putting = true;
    putBlock(stream, "f\r\n");
    put = true;
  });
  awaitFlag(putting);
  // The running fold has not ended, so the stream cannot have room.
  EXPECT_FALSE(put.load());
  release = true;
  writer.join();
  EXPECT_TRUE(put.load());
  closeBlocks(stream);
  EXPECT_TRUE(finishBlocks(stream));
  EXPECT_EQ(lines, (std::vector<std::string>{"abcd", "e", "f"}));
}

}  // namespace
}  // namespace quorvale
