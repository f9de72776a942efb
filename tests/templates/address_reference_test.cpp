/*
 * Checks AddressForAttribute with a table of raw field texts, each paired with the exact address
 * expected for a given page. The cases cover resolving against the page, percent-encoding of
 * characters that could end an attribute, and schemes or hosts that give no address at all.
 */
#include "templates/address_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Has a path, a query and a fragment, so a relative link shows what is replaced: "story-3.html"
// takes the place of everything after "/world/".
constexpr const char* kPage = "https://news.example/world/today.html?edition=uk#top";

// The field is read as a browser reads a link on the page (ResolveAddress); whatever the
// page holds, the address never ends the attribute it stands in, quoted either way or
// not at all, and never runs anything when clicked.
TEST(AddressReference, GivesWebAddressesThatNeverLeaveTheirAttribute) {
  // An empty address means the field is refused. Cases without a fourth value use kPage. Literals
  // such as "\x01" "b" are split because a hex escape takes in every hex digit that follows, and
  // the b would become part of it.
  const struct {
    const char* what;
    std::string field;
    std::string address;
    const char* page = kPage;
  } cases[] = {
      {"made absolute against the page", "story-3.html", "https://news.example/world/story-3.html"},
      {"another host's address stays as it is", "http://other.example/a/b?c=1&amp;d=2#e",
       "http://other.example/a/b?c=1&amp;d=2#e"},
      {"a quote and an event handler", "/3\" onmouseover=\"alert(1)",
       "https://news.example/3%22%20onmouseover=%22alert(1)"},
      {"single quotes, angle brackets, a backtick", "/a'b<script>`c`",
       "https://news.example/a%27b%3Cscript%3E%60c%60"},
      {"white space at the ends dropped, tabs and line breaks inside too", " \t\r\n/a\tb\nc\r \f",
       "https://news.example/abc"},
      {"other controls encoded, C1 ones too", "/a\x01" "b\x7f" "c\xc2\x9b" "d\xc2\xa0",
       "https://news.example/a%01b%7Fc%C2%9Bd\xc2\xa0"},
      {"a quote in the host", "http://a\"b.example/", "http://a%22b.example/"},
      {"escapes and letters of every alphabet stay", "/caf%C3%A9/\xd0\xbd\xd0\xbe\xd0\xb2",
       "https://news.example/caf%C3%A9/\xd0\xbd\xd0\xbe\xd0\xb2"},
      {"javascript", "javascript:alert(1)", ""},
      {"javascript in capitals, after blanks", "  JavaScript:alert(1)", ""},
      {"javascript split by a tab and a line break", "java\tscr\nipt:alert(1)", ""},
      {"data", "data:text/html;base64,PHNjcmlwdD4=", ""},
      {"vbscript", "vbscript:x", ""},
      {"mailto", "mailto:editor@news.example", ""},
      {"ftp", "ftp://files.example/a", ""},
      {"no host", "http://", ""},
      {"no host after the slashes", "https:///", ""},
      {"a relative link on a page read from disk", "story.html", "", "file:///C:/pages/today.html"},
      {"a whole address on a page read from disk", "http://other.example/x", "http://other.example/x",
       "file:///C:/pages/today.html"},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message, since all of them share one expectation.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AddressForAttribute(c.field, c.page), c.address);
  }
}

}  // namespace
