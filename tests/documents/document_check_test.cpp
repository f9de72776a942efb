/*
 * Checks CheckWellFormedXml on its own, by the offset and wording of the first problem it finds,
 * and then CheckDocument, which picks the rules for a document by its file name. Both return an
 * empty optional when there is nothing to report.
 */
#include "documents/document_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CheckWellFormedXml, TakesWhatXmlTakesAndSaysWhereTheFirstFaultIs) {
  const struct {
    std::string xml;
    // Counted in bytes, and not always the start of the construct: in "<a></b>" it is 5, the name
    // in the closing tag, and for an attribute given twice it is 10, just behind the second name.
    std::size_t offset;  // npos: well-formed
    const char* what;
  } cases[] = {
      {"<a/>", std::string::npos, ""},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c --><!DOCTYPE a [<!ENTITY x \"y\">]><a b='1' "
       "c=\"&lt;&#38;&#x10FFFF;\">t<![CDATA[<&]]>"
       "<?pi x?><b/></a>\n",
       std::string::npos, ""},
      {"<rss><item>caf\xC3\xA9</item></rss>", std::string::npos, ""},
      {"", 0, "no root element"},
      {"<a>", 3, "<a> is never closed"},
      {"<a></b>", 5, "</b> closes <a>"},
      {"<a><b></a></b>", 8, "</a> closes <b>"},
      {"<a/><b/>", 4, "text after the root element"},
      {"<a>&eacute;</a>", 3, "an entity XML does not define: &eacute;"},
      {"<a>fish & chips</a>", 8, "a bare \"&\""},
      {"<a>&#1;</a>", 3, "a character reference to no character XML allows"},
      {"<a>x]]>y</a>", 4, "\"]]>\" in text"},
      {"<a>\x01</a>", 3, "a character XML does not allow"},
      {"<a>\xFF</a>", 3, "not UTF-8"},
      {"<a b=1/>", 5, "an attribute value without quotes"},
      {"<a b='1' b='2'/>", 10, "an attribute given twice"},
      {"<a b='<'/>", 6, "\"<\" in an attribute value"},
      {"<a b='1'c='2'/>", 8, "attributes without a blank between them"},
      {"<a><!-- x -- y --></a>", 10, "\"--\" inside a comment"},
      {"<a>< b</a>", 4, "a \"<\" that starts no tag"},
  };
  for (const auto& c : cases) {
    const std::optional<DocumentProblem> problem = CheckWellFormedXml(c.xml);
    if (c.offset == std::string::npos) {
      // The message is evaluated only when the expectation fails, so |problem| is read only when
      // it holds something.
      EXPECT_FALSE(problem) << c.xml << ": " << problem->What;
    } else {
      // Must stop the test, because the next lines dereference |problem|.
      ASSERT_TRUE(problem) << c.xml;
      EXPECT_EQ(problem->Offset, c.offset) << c.xml;
      EXPECT_EQ(problem->What, c.what) << c.xml;
    }
  }
}

// With one call per open element, 200000 levels could use up the stack; the open elements have to
// be kept on the heap.
TEST(CheckWellFormedXml, ReadsDeepNestingWithoutRecursion) {
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  for (int i = 0; i < 200000; ++i) deep += "</a>";
  EXPECT_FALSE(CheckWellFormedXml(deep));
}

TEST(CheckDocument, EveryDocumentIsUtf8AndTheFeedsAreXml) {
  // HTML is held to its encoding only: the bare "&" and the unclosed tag pass.
  EXPECT_FALSE(CheckDocument("news.html", "<p>caf\xC3\xA9 & <b>"));
  EXPECT_EQ(CheckDocument("news.html", "ok \xE9")->What, "not UTF-8");
  // The extension is matched without regard to case.
  EXPECT_EQ(CheckDocument("feeds/news.RSS", "<p>&nbsp;</p>")->What, "an entity XML does not define: &nbsp;");
  EXPECT_TRUE(CheckDocument("a.atom", "<b>"));
  EXPECT_TRUE(CheckDocument("list.opml", "<b>"));
  // Only the last extension of the file name counts, and a dot in a folder's name does not.
  EXPECT_FALSE(CheckDocument("x.xml.html", "<b>"));
  EXPECT_FALSE(CheckDocument("dir.xml/page", "<b>"));
}

}  // namespace
