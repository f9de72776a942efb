/*
 * Checks ResolveAddress against a table of base, reference and expected result, and HasWebScheme
 * against single addresses.
 */
#include "base/address_resolution.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the table; an empty |expected| means that no absolute address can be made.
struct Case {
  const char* base;
  const char* reference;
  const char* expected;
};

TEST(ResolveAddress, ResolvesLinksAsBrowsersDo) {
  const Case cases[] = {
      // The standard's own examples.
      {"http://a/b/c/d;p?q", "g:h", "g:h"},
      {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "./g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
      {"http://a/b/c/d;p?q", "/g", "http://a/g"},
      {"http://a/b/c/d;p?q", "//g", "http://g"},
      {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
      {"http://a/b/c/d;p?q", "g?y", "http://a/b/c/g?y"},
      {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
      {"http://a/b/c/d;p?q", "g#s", "http://a/b/c/g#s"},
      {"http://a/b/c/d;p?q", ";x", "http://a/b/c/;x"},
      {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
      {"http://a/b/c/d;p?q", ".", "http://a/b/c/"},
      {"http://a/b/c/d;p?q", "..", "http://a/b/"},
      {"http://a/b/c/d;p?q", "../g", "http://a/b/g"},
      {"http://a/b/c/d;p?q", "../..", "http://a/"},
      {"http://a/b/c/d;p?q", "../../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "/./g", "http://a/g"},
      {"http://a/b/c/d;p?q", "/../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "g.", "http://a/b/c/g."},
      {"http://a/b/c/d;p?q", "..g", "http://a/b/c/..g"},
      {"http://a/b/c/d;p?q", "./g/.", "http://a/b/c/g/"},
      {"http://a/b/c/d;p?q", "g/../h", "http://a/b/c/h"},
      // A page at a host's root, white space around a link, a base that is not absolute.
      {"https://news.example:8080", "story/1", "https://news.example:8080/story/1"},
      {"https://news.example/a/", "  /b \n", "https://news.example/b"},
      {"news.html", "story", ""},
      {"news.html", "https://x.example/", "https://x.example/"},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, and the added text tells which row it was.
    EXPECT_EQ(ResolveAddress(c.base, c.reference), c.expected) << c.base << " + " << c.reference;
  }
}

TEST(HasWebScheme, OnlyHttpAndHttpsInAnyCase) {
  EXPECT_TRUE(HasWebScheme("http://a/"));
  EXPECT_TRUE(HasWebScheme("HTTPS://a/"));
  EXPECT_FALSE(HasWebScheme("javascript:alert(1)"));
  EXPECT_FALSE(HasWebScheme("data:text/html,x"));
  EXPECT_FALSE(HasWebScheme("/relative"));
  // Shares its first four letters with "http", so comparing only those would accept it.
  EXPECT_FALSE(HasWebScheme("httpx://a/"));
}

}  // namespace
