/*
 * Checks by asking the kernel, after moves and at the end of the scope, that a descriptor changes
 * hands without being closed early and is closed with its last owner.
 */
#include "fs/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <utility>

namespace quorvale {
namespace {

bool isOpen(int fd) {
  // F_GETFD changes nothing and fails on a closed number.
  return ::fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, MovesHandTheDescriptorOverAndCloseItOnce) {
  int first = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int second = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  {
    UniqueFd a(first);
    UniqueFd b(second);
    UniqueFd c(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(a.get(), -1);
    EXPECT_EQ(c.get(), first);
    c = std::move(b);  // closes `first`, takes `second`
    EXPECT_FALSE(isOpen(first));
    EXPECT_TRUE(isOpen(second));
    EXPECT_EQ(c.get(), second);
    EXPECT_FALSE(b);
  }
  EXPECT_FALSE(isOpen(second));
}

}  // namespace
}  // namespace quorvale
