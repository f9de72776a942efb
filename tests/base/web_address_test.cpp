/*
 * Pins down how addresses are recognised, resolved and grouped by server, with tables of literal
 * cases run through free functions. IsWebAddress is asked whether an address may be used as typed,
 * ResolveAddress joins a link to the address of its page, and ServerOf reduces an address to a key
 * of host and port. The tests share no state beyond two constant base addresses, so a row can be
 * added to one table without touching another.
 */
#include "base/web_address.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The last segment is "d;p", so a relative path replaces it together with the query, while "#s"
// keeps both.
constexpr const char* kRfc = "http://a/b/c/d;p?q";
// Has a folder, a file, a query and a fragment, so each kind of link shows which parts it keeps:
// "#story-3" keeps the query and replaces "#top".
constexpr const char* kPage = "https://news.example/world/today.html?edition=uk#top";

TEST(WebAddress, OnlyHttpAndHttpsAddressesAsTypedAreWebAddresses) {
  const struct {
    const char* address;
    bool web;
  } cases[] = {
      {"http://example.test/", true},
      {"HTTPS://example.test/a", true},
      {"Http://x", true},
      {"https://", true},
      {"", false},
      {"http:/x", false},
      {"httpx://x", false},
      {" http://x", false},
      {"example.test", false},
      {"/relative", false},
      {"ftp://x", false},
      {"file:///C:/news.html", false},
      {"C:\\Windows\\notepad.exe", false},
      {"javascript:alert(1)", false},
      {"data:text/html,x", false},
  };
  // The address is printed because a failed row does not stop the loop.
  for (const auto& c : cases) EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
}

// Worked example: on kPage, "../a/./b/../c" starts from "/world/", the first ".." leaves "/", "a"
// is added, "." does nothing, "b" is cancelled by the next "..", and "c" ends it as "/a/c". A ".."
// beyond the root is dropped, so "../../../x" gives "/x".
TEST(WebAddress, ResolvesLinksAsBrowsersDo) {
  const struct {
    const char* base;
    const char* reference;
    const char* expected;
  } cases[] = {
      // The standard's own examples; a browser gives "//g" the path "/".
      {kRfc, "g:h", "g:h"},
      {kRfc, "g", "http://a/b/c/g"},
      {kRfc, "./g", "http://a/b/c/g"},
      {kRfc, "g/", "http://a/b/c/g/"},
      {kRfc, "/g", "http://a/g"},
      {kRfc, "//g", "http://g/"},
      {kRfc, "?y", "http://a/b/c/d;p?y"},
      {kRfc, "g?y", "http://a/b/c/g?y"},
      {kRfc, "#s", "http://a/b/c/d;p?q#s"},
      {kRfc, "g#s", "http://a/b/c/g#s"},
      {kRfc, ";x", "http://a/b/c/;x"},
      {kRfc, "", "http://a/b/c/d;p?q"},
      {kRfc, ".", "http://a/b/c/"},
      {kRfc, "..", "http://a/b/"},
      {kRfc, "../g", "http://a/b/g"},
      {kRfc, "../..", "http://a/"},
      {kRfc, "../../g", "http://a/g"},
      {kRfc, "../../../g", "http://a/g"},
      {kRfc, "/./g", "http://a/g"},
      {kRfc, "/../g", "http://a/g"},
      {kRfc, "g.", "http://a/b/c/g."},
      {kRfc, "..g", "http://a/b/c/..g"},
      {kRfc, "./g/.", "http://a/b/c/g/"},
      {kRfc, "g/../h", "http://a/b/c/h"},
      // Links as pages write them.
      {kPage, "http://other.example/a/b?c=1&amp;d=2#e", "http://other.example/a/b?c=1&amp;d=2#e"},
      {kPage, "HTTPS://Other.example/x", "https://Other.example/x"},
      {kPage, "http://other.example", "http://other.example/"},
      {kPage, "http://other.example/a/../b", "http://other.example/b"},
      {kPage, "story-3.html", "https://news.example/world/story-3.html"},
      {kPage, "/sport/", "https://news.example/sport/"},
      {kPage, "../a/./b/../c", "https://news.example/a/c"},
      {kPage, "../../../x", "https://news.example/x"},
      {kPage, "?edition=us", "https://news.example/world/today.html?edition=us"},
      {kPage, "#story-3", "https://news.example/world/today.html?edition=uk#story-3"},
      {kPage, "//cdn.example/a", "https://cdn.example/a"},
      {kPage, "http:////cdn.example/a", "http://cdn.example/a"},
      {kPage, "\\\\cdn.example\\a\\b?x=\\y", "https://cdn.example/a/b?x=\\y"},
      // The page's own scheme without slashes is relative; another one names a host.
      {kPage, "https:story", "https://news.example/world/story"},
      {kPage, "http:other.example/x", "http://other.example/x"},
      {kPage, "  /b \n", "https://news.example/b"},
      {kPage, " \t\r\n/a\tb\nc\r \f", "https://news.example/abc"},
      {kPage, "javascript&#58;alert(1)", "https://news.example/world/javascript&#58;alert(1)"},
      // Other schemes stay as written, their scheme in lower case, for the caller to refuse.
      {kPage, "  JavaScript:alert(1)", "javascript:alert(1)"},
      {kPage, "java\tscr\nipt:alert(1)", "javascript:alert(1)"},
      {kPage, "mailto:Editor@news.example\\x", "mailto:Editor@news.example\\x"},
      // No host, or a relative link on a page that is no web address: nothing.
      {kPage, "http://", ""},
      {kPage, "https:///", ""},
      {kPage, "//", ""},
      {"", "story.html", ""},
      {"news.html", "story", ""},
      {"file:///C:/pages/today.html", "story.html", ""},
      {"http://", "story.html", ""},
      {"", "http://other.example/x", "http://other.example/x"},
      {"news.html", "https://x.example/", "https://x.example/"},
      {"file:///C:/pages/today.html", "http://other.example/x", "http://other.example/x"},
      {"http://", "http://other.example/x", "http://other.example/x"},
      // A page at a host's root; a link without a path of its own.
      {"https://news.example:8080", "story/1", "https://news.example:8080/story/1"},
      {"http://news.example", "a", "http://news.example/a"},
      {"http://news.example/p?q#f", "", "http://news.example/p?q"},
  };
  for (const auto& c : cases) {
    // Both halves are printed, since one reference such as "story.html" stands in several rows
    // with different bases.
    EXPECT_EQ(ResolveAddress(c.base, c.reference), c.expected) << c.base << " + " << c.reference;
  }
}

// A port written in the address wins; otherwise http gives 80 and https gives 443. Leading zeros
// go, so "0080" becomes 80, and a colon with nothing after it counts as no port. Without a scheme
// there is no default, so "host/path" gives plain "host". User details end at the last "@", and
// the brackets of "[::1]" keep its colons from being read as the start of a port.
TEST(WebAddress, TheServerIsTheFoldedHostWithItsPortAlwaysExplicit) {
  const struct {
    const char* address;
    const char* server;
  } cases[] = {
      {"http://Example.COM/a/b?c", "example.com:80"},
      {"http://example.com:80/", "example.com:80"},
      {"http://example.com", "example.com:80"},
      {"http://example.com:/", "example.com:80"},
      {"http://example.com:0080/", "example.com:80"},
      {"HTTPS://example.com/", "example.com:443"},
      {"https://example.com:443", "example.com:443"},
      {"https://example.com:80/", "example.com:80"},
      {"https://user:pw@host:8080/x", "host:8080"},
      {"http://a@b@host/x", "host:80"},
      {"http://127.0.0.2:81", "127.0.0.2:81"},
      {"http://[::1]/x", "[::1]:80"},
      {"http://[::1]:8080/x", "[::1]:8080"},
      {"http://host?q=/x:9", "host:80"},
      {"http://host#frag", "host:80"},
      {"http://host\\path", "host:80"},
      {"host/path", "host"},
      {"ftp://host:21/x", "host:21"},
      {"http://", ":80"},
  };
  for (const auto& test : cases) EXPECT_EQ(ServerOf(test.address), test.server) << test.address;
}

// The parallel checks and the connection pool both group by ServerOf: addresses that
// differ only in how they write their server are one server to both.
TEST(WebAddress, AddressesOfOneServerWrittenDifferentlyGiveOneServer) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"http://example.com/a", "http://example.com:80/b", true},
      {"http://EXAMPLE.com/", "http://user@example.com:080/", true},
      {"https://example.com/", "https://example.com:443/", true},
      {"http://example.com/", "https://example.com/", false},
      {"http://example.com/", "http://www.example.com/", false},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8081/", false},
  };
  // Compares the two keys with each other and not with a literal, so these rows state the grouping
  // whatever form a key has.
  for (const auto& test : cases) EXPECT_EQ(ServerOf(test.a) == ServerOf(test.b), test.same) << test.a << " " << test.b;
}

}  // namespace
