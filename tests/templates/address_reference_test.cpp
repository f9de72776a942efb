#include "templates/address_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AddressCase {
  const char* what;
  std::string field;
  std::string address;
};

constexpr const char* kPage = "https://news.example/world/today.html?edition=uk#top";

}  // namespace

TEST(AddressReference, MakesLinksAbsoluteAgainstThePageTheyCameFrom) {
  const AddressCase cases[] = {
      {"a whole address stays as it is", "http://other.example/a/b?c=1&amp;d=2#e",
       "http://other.example/a/b?c=1&amp;d=2#e"},
      {"https too, the scheme in lower case", "HTTPS://Other.example/x", "https://Other.example/x"},
      {"beside the page", "story-3.html", "https://news.example/world/story-3.html"},
      {"from the root", "/sport/", "https://news.example/sport/"},
      {"dot segments resolved", "../a/./b/../c", "https://news.example/a/c"},
      {"no higher than the root", "../../../x", "https://news.example/x"},
      {"only a query", "?edition=us", "https://news.example/world/today.html?edition=us"},
      {"only a fragment", "#story-3", "https://news.example/world/today.html?edition=uk#story-3"},
      {"another host, the page's scheme", "//cdn.example/a", "https://cdn.example/a"},
      {"backslashes are slashes, as browsers read them", "\\\\cdn.example\\a\\b?x=\\y",
       "https://cdn.example/a/b?x=\\y"},
      {"the page's own scheme without slashes is relative", "https:story", "https://news.example/world/story"},
      {"another scheme without slashes names a host", "http:other.example/x", "http://other.example/x"},
      {"escapes and letters of every alphabet stay", "/caf%C3%A9/\xd0\xbd\xd0\xbe\xd0\xb2",
       "https://news.example/caf%C3%A9/\xd0\xbd\xd0\xbe\xd0\xb2"},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AddressForAttribute(c.field, kPage), c.address);
  }
}

// Whatever the page holds, the address never ends the attribute it stands in, quoted
// either way or not at all, and never runs anything when clicked.
TEST(AddressReference, NeverLeavesItsAttributeAndGivesOnlyWebAddresses) {
  const AddressCase cases[] = {
      {"a quote and an event handler", "/3\" onmouseover=\"alert(1)",
       "https://news.example/3%22%20onmouseover=%22alert(1)"},
      {"single quotes, angle brackets, a backtick", "/a'b<script>`c`",
       "https://news.example/a%27b%3Cscript%3E%60c%60"},
      {"white space at the ends dropped, tabs and line breaks inside too", " \t\r\n/a\tb\nc\r \f",
       "https://news.example/abc"},
      {"other controls encoded, C1 ones too", "/a\x01" "b\x7f" "c\xc2\x9b" "d\xc2\xa0",
       "https://news.example/a%01b%7Fc%C2%9Bd\xc2\xa0"},
      {"a quote in the host", "http://a\"b.example/", "http://a%22b.example/"},
      {"javascript", "javascript:alert(1)", ""},
      {"javascript in capitals, after blanks", "  JavaScript:alert(1)", ""},
      {"javascript split by a tab and a line break", "java\tscr\nipt:alert(1)", ""},
      {"data", "data:text/html;base64,PHNjcmlwdD4=", ""},
      {"vbscript", "vbscript:x", ""},
      {"mailto", "mailto:editor@news.example", ""},
      {"ftp", "ftp://files.example/a", ""},
      {"an entity cannot make a scheme: the page's own path", "javascript&#58;alert(1)",
       "https://news.example/world/javascript&#58;alert(1)"},
      {"no host", "http://", ""},
      {"no host after the slashes", "https:///", ""},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AddressForAttribute(c.field, kPage), c.address);
  }
}

TEST(AddressReference, ARelativeLinkWithoutAWebPageAddressGivesNothing) {
  for (const char* page : {"", "file:///C:/pages/today.html", "today.html", "http://"}) {
    SCOPED_TRACE(page);
    EXPECT_EQ(AddressForAttribute("story.html", page), "");
    EXPECT_EQ(AddressForAttribute("http://other.example/x", page), "http://other.example/x");
  }
  EXPECT_EQ(AddressForAttribute("a", "http://news.example"), "http://news.example/a");
  EXPECT_EQ(AddressForAttribute("", "http://news.example/p?q#f"), "http://news.example/p?q");
}
