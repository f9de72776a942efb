#include "base/unique_handle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Handles are small numbers, -1 is none; every close is recorded.
std::vector<int> closed;

struct NumberTraits {
  using Handle = int;
  static Handle Invalid() noexcept { return -1; }
  static void Close(Handle handle) noexcept { closed.push_back(handle); }
};
using Number = UniqueHandle<NumberTraits>;

TEST(UniqueHandle, ClosesEachHandleOnceThroughMovesResetsAndReceives) {
  closed.clear();
  {
    Number a(1);
    Number b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.Get(), 1);
    Number c(2);
    c = std::move(b);  // closes 2, takes 1
    EXPECT_EQ(closed, std::vector<int>{2});
    *c.Receive() = 3;  // closes 1 first
    EXPECT_EQ(closed, (std::vector<int>{2, 1}));
    Number d(4);
    EXPECT_EQ(d.Release(), 4);  // given up, never closed
    d.Reset(5);
    Number none;
    EXPECT_FALSE(none);
  }
  EXPECT_EQ(closed, (std::vector<int>{2, 1, 5, 3}));
}

}  // namespace
