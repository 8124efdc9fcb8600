/*
 * Checks which locks on one directory can be held together and what a refused caller learns; one
 * process can play every part, because each call opens its own handle and the locks conflict
 * between handles.
 */
#include "fs/directory_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "fs/scratch_directory.h"

namespace quorvale {
namespace {

TEST(DirectoryLock, ASecondLockIsRefusedAndNamesItsHolder) {
  ScratchDirectory dir;
  DirectoryLock first = lockDirectory(dir.root());
  ASSERT_TRUE(first.taken());
  DirectoryLock second = lockDirectory(dir.root());
  EXPECT_FALSE(second.taken());
  EXPECT_EQ(second.holder, ::getpid());
  EXPECT_FALSE(second.heldShared);
  DirectoryLock reader = lockDirectory(dir.root(), true);
  EXPECT_FALSE(reader.taken());
  EXPECT_EQ(reader.holder, ::getpid());
  // Closing the file is what gives the lock up.
  first.file.close();
  DirectoryLock third = lockDirectory(dir.root());
  EXPECT_TRUE(third.taken());
}

TEST(DirectoryLock, ReadersShareItAndKeepARunOut) {
  ScratchDirectory dir;
  DirectoryLock one = lockDirectory(dir.root(), true);
  DirectoryLock two = lockDirectory(dir.root(), true);
  ASSERT_TRUE(one.taken());
  ASSERT_TRUE(two.taken());
  DirectoryLock run = lockDirectory(dir.root());
  EXPECT_FALSE(run.taken());
  // The holder's id is not compared: on Windows it stays 0 when readers hold the lock.
  EXPECT_TRUE(run.heldShared);
  one.file.close();
  two.file.close();
  EXPECT_TRUE(lockDirectory(dir.root()).taken());
}

}  // namespace
}  // namespace quorvale
