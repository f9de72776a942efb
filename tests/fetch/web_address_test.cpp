/*
 * Checks which addresses count as web addresses and how an address is reduced to the server it
 * names. The second matters as a key: two spellings of one server must give equal text, and two
 * different servers must not.
 */
#include "fetch/web_address.h"

#include <gtest/gtest.h>

TEST(WebAddress, OnlyHttpAndHttpsInAnyCaseAreWebAddresses) {
  for (const char* address : {"http://example.test/", "HTTPS://example.test/a", "Http://x", "https://"}) {
    EXPECT_TRUE(IsWebAddress(address)) << address;
  }
  // Leading blanks aren't skipped, and one slash after the colon isn't enough.
  for (const char* address : {"", "http:/x", "ftp://x", "file:///C:/news.html", "example.test", " http://x",
                              "httpx://x", "javascript:alert(1)"}) {
    EXPECT_FALSE(IsWebAddress(address)) << address;
  }
}

TEST(WebAddress, TheServerIsTheFoldedHostWithItsPortAlwaysExplicit) {
  // User information ends at the last "@", so a@b@host gives host. An empty port takes the
  // scheme's default, and 0080 is read as the number 80. The host ends at a slash, backslash, "?"
  // or "#", which is why the :9 in a query is no port. Without a web scheme no default port is
  // added.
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
  // The scheme counts only through its default port: example.com differs between http and https
  // because 80 is not 443.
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
  for (const auto& test : cases) EXPECT_EQ(ServerOf(test.a) == ServerOf(test.b), test.same) << test.a << " " << test.b;
}
