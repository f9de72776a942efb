/*
 * Checks that folding changes ASCII letters alone, that comparing ignores their case, and that a
 * prefix must be complete.
 */
#include "base/case_fold.h"

#include <gtest/gtest.h>

TEST(CaseFold, OnlyAsciiLettersFold) {
  EXPECT_EQ(FoldAscii(std::string_view("AbZ@[`{\xC3\x84\xC4")), "abz@[`{\xC3\x84\xC4");
  EXPECT_EQ(CaseFoldCompare("ABC", "abc"), 0);
  EXPECT_LT(CaseFoldCompare("ab", "ABC"), 0);
  EXPECT_TRUE(StartsWithFolded("HTTP://x", "http://"));
  EXPECT_FALSE(StartsWithFolded("HTTP:", "http://"));
}
