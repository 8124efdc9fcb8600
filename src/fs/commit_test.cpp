#include "fs/commit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "common/failure.h"
#include "common/parallel.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "fs/text_reader.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

using testing::FileSnapshot;
using testing::ScopedCurrentDirectory;
using testing::snapshotFiles;
using testing::TempDir;

std::string readThrough(const Stage& stage, const std::string& path) {
  std::optional<TextReader> reader = TextReader::open(stage, path, path);
  if (!reader) return "(none)";
  std::string text;
  while (!reader->atEnd()) text += reader->readLine() + "|";
  return text;
}

// While the run's stage stages, the board is untouched and every reader
// sees the staged state; the commit then makes all of it take effect.
TEST(Transaction, StagedViewThenCommit) {
  WorkPool pool(1);
  TempDir dir;
  ScopedCurrentDirectory here(dir.path());
  dir.write("kept.txt", "kept\r\n");
  dir.write("replaced.txt", "old\r\n");
  dir.write("grown.txt", "first\r\n\x1a");
  dir.write("gone.txt", "gone\r\n");
  dir.write("source.log", "one\r\ntwo\r\nlive\r\n");
  dir.write("main.log", "main\r\n\x1a");
  const FileSnapshot before = snapshotFiles(dir);

  Stage stage = Stage::forRun("journal", pool);
  replaceFile(stage, "replaced.txt", "new\r\n");
  appendFile(stage, "grown.txt", "second\r\n", false);
  appendFile(stage, "grown.txt", "third\r\n", false);
  replaceFile(stage, "made.txt", "made\r\n", FileKind::kWork);
  deleteFile(stage, "gone.txt");
  setDosAttribute(stage, "kept.txt", kHiddenAttribute);
  {
    OutputFile extended = OutputFile::extend(stage, "made.txt");
    extended.writeLine("more");
    extended.commit();
  }
  EXPECT_EQ(snapshotFiles(dir).size(), before.size() + 3);  // three staged files beside
  EXPECT_EQ(dir.read("replaced.txt"), "old\r\n");
  EXPECT_EQ(readThrough(stage, "replaced.txt"), "new|");
  EXPECT_EQ(readThrough(stage, "grown.txt"), "first|second|third|");
  EXPECT_EQ(readThrough(stage, "made.txt"), "made|more|");
  EXPECT_EQ(readThrough(stage, "gone.txt"), "(none)");
  EXPECT_FALSE(fileExists(stage, "gone.txt"));
  EXPECT_TRUE(fileExists(stage, "made.txt"));
  EXPECT_EQ(dosAttribute(stage, "kept.txt"), kHiddenAttribute);

  DeferredAppend append{"main.log", "source.log", 10, {}, true, ""};
  append.sourceHash = *hashFilePrefix("source.log", 10);
  CommitReport report = commitStage(stage, pool, append);
  EXPECT_EQ(report.bytesLeftInSource, 6u);
  EXPECT_EQ(dir.read("replaced.txt"), "new\r\n");
  EXPECT_EQ(dir.read("grown.txt"), "first\r\nsecond\r\nthird\r\n");
  EXPECT_EQ(dir.read("made.txt"), "made\r\nmore\r\n");
  EXPECT_FALSE(dir.exists("gone.txt"));
  EXPECT_EQ(dir.read("main.log"), "main\r\none\r\ntwo\r\n");
  EXPECT_EQ(dir.read("source.log"), "live\r\n");
  EXPECT_FALSE(dir.exists("journal"));
  int attribute = dosAttribute(Stage::inPlace(), "kept.txt");
  if (attribute >= 0) {
    EXPECT_EQ(attribute, kHiddenAttribute);
  }
  for (const auto& [name, bytes] : snapshotFiles(dir)) {
    EXPECT_FALSE(name.ends_with(kStagedSuffix) || name.ends_with(kTemporarySuffix)) << name;
  }
}

// Names are matched without regard to case against the staged view: a file
// the run created is found, one it deleted is not.
TEST(Transaction, PathsMatchTheStagedView) {
  WorkPool pool(1);
  TempDir dir;
  ScopedCurrentDirectory here(dir.path());
  dir.write("OLD.TXT", "old\r\n");
  {
    Stage stage = Stage::forRun("journal", pool);
    replaceFile(stage, "Made.Txt", "made\r\n");
    deleteFile(stage, "OLD.TXT");
    EXPECT_EQ(hostPath(stage, "MADE.TXT"), "Made.Txt");
    EXPECT_EQ(hostPath(stage, "old.txt"), "old.txt");
  }
  EXPECT_EQ(hostPath(Stage::inPlace(), "old.txt"), "OLD.TXT");
  EXPECT_EQ(hostPath(Stage::inPlace(), "MADE.TXT"), "MADE.TXT");
}

TEST(Transaction, EndingBeforeTheCommitChangesNothing) {
  WorkPool pool(1);
  TempDir dir;
  ScopedCurrentDirectory here(dir.path());
  dir.write("data.txt", "data\r\n");
  const FileSnapshot before = snapshotFiles(dir);
  {
    Stage stage = Stage::forRun("journal", pool);
    replaceFile(stage, "data.txt", "changed\r\n");
    replaceFile(stage, "new.txt", "new\r\n");
    appendFile(stage, "data.txt", "more\r\n", false);
    deleteFile(stage, "data.txt");
    setDosAttribute(stage, "new.txt", kHiddenAttribute);
  }
  EXPECT_EQ(snapshotFiles(dir), before);
}

// A journal left by a commit that stopped is completed, and completing it
// again changes nothing: the lines are appended once.
TEST(Transaction, AnUnfinishedCommitIsCompletedOnce) {
  WorkPool pool(1);
  TempDir dir;
  ScopedCurrentDirectory here(dir.path());
  dir.write("source.log", "a\r\nb\r\n");
  dir.write("main.log", "main\r\n");
  dir.write("data.txt.qvnew", "staged\r\n");
  std::string hash = hashText(*hashFilePrefix("source.log", 6));
  // The append was half done when the run stopped.
  dir.write("main.log", "main\r\na\r");
  dir.write("journal", "Quorvale journal 1\nput\tdata.txt\nappend\t6\t6\t" + hash +
                           "\t0\tmain.log\tsource.log\nend\n");
  EXPECT_TRUE(completeUnfinishedCommit(pool, "journal"));
  EXPECT_FALSE(completeUnfinishedCommit(pool, "journal"));
  EXPECT_EQ(dir.read("data.txt"), "staged\r\n");
  EXPECT_EQ(dir.read("main.log"), "main\r\na\r\nb\r\n");
  EXPECT_FALSE(dir.exists("journal"));

  dir.write("journal", "Quorvale journal 1\nput\tdata.txt\nend\nappen");
  EXPECT_TRUE(completeUnfinishedCommit(pool, "journal"));
  dir.write("journal", "Quorvale journal 1\nremove\tdata.txt\nend\n");
  EXPECT_THROW(completeUnfinishedCommit(pool, "journal"), Failure);
}

// Only the program's own leftovers go: files that carry its mark, and a
// pinned name that is still a second name of its file. Foreign files of
// the same names stay.
TEST(Transaction, LeftoversOfAKilledRunAreRemoved) {
  TempDir dir;
  ScopedCurrentDirectory here(dir.path());
  for (const char* ours : {"a.txt.qvnew", "b.txt.qvtmp", "d.txt.qvtmp2", "e.txt.qvnew.qvtmp1"}) {
    int fd = createMarkedTemporary(ours, 0644);
    ASSERT_GE(fd, 0) << ours;
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
  }
  dir.write("b.log", "x");
  ASSERT_EQ(::link("b.log", "b.log.qvlog"), 0);
  dir.write("c.txt", "x");
  // Foreign files with the names of leftovers.
  dir.write("FOREIGN.ZIP.qvnew", "f");
  dir.write("f.txt.qvtmp", "f");
  dir.write("other.log.qvlog", "f");
  removeLeftovers(Stage::inPlace(), ".");
  char mark[16];
  if (::getxattr("c.txt", "user.quorvale", mark, sizeof mark) < 0 && errno == ENOTSUP) {
    GTEST_SKIP() << "no extended attributes here: nothing is marked";
  }
  EXPECT_EQ(snapshotFiles(dir), (FileSnapshot{{"b.log", "x"},
                                              {"c.txt", "x"},
                                              {"FOREIGN.ZIP.qvnew", "f"},
                                              {"f.txt.qvtmp", "f"},
                                              {"other.log.qvlog", "f"}}));
}

// A staged file that is deleted and written again on one stage ends
// holding what was written last, with no copy of the earlier ones left,
// whether the discarded copies go at once (one job) or on a thread.
TEST(Transaction, AFileDeletedAndWrittenAgainKeepsTheLastContent) {
  for (unsigned jobs : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    TempDir dir;
    ScopedCurrentDirectory here(dir.path());
    WorkPool pool(jobs);
    {
      Stage stage = Stage::forRun("journal", pool);
      for (const char* text : {"first\r\n", "second\r\n", "third\r\n"}) {
        replaceFile(stage, "work.txt", std::string(text) + std::string(1 << 20, 'x'),
                    FileKind::kWork);
        deleteFile(stage, "work.txt");
        replaceFile(stage, "work.txt", text, FileKind::kWork);
        EXPECT_EQ(readThrough(stage, "work.txt"), std::string(text, std::strlen(text) - 2) + "|");
      }
      commitStage(stage, pool, std::nullopt);
    }
    EXPECT_EQ(snapshotFiles(dir), (FileSnapshot{{"work.txt", "third\r\n"}}));
  }
}

// Phases may stage from several threads at once.
TEST(Transaction, StagingFromSeveralThreads) {
  WorkPool pool(1);
  TempDir dir;
  ScopedCurrentDirectory here(dir.path());
  Stage stage = Stage::forRun("journal", pool);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &stage] {
      for (int i = 0; i < 50; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%d_%d", t, i);
        replaceFile(stage, name, name, FileKind::kWork);
        if (i % 2 == 0) deleteFile(stage, name);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  commitStage(stage, pool, std::nullopt);
  EXPECT_EQ(snapshotFiles(dir).size(), 100u);
  EXPECT_EQ(dir.read("f3_49"), "f3_49");
  EXPECT_FALSE(dir.exists("f3_48"));
}

}  // namespace
}  // namespace quorvale
