// Templates a user would write for real saved pages, read where the corpus lies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "engine/headline_bookkeeping.h"
#include "templates/reference_template.h"
#include "engine/site.h"
#include "templates/template_matching.h"

namespace {

// TARVO_CORPUS wins whenever it is set, even over a folder that exists at TARVO_CORPUS_DIR.
std::string CorpusDir() {
  if (const char* dir = std::getenv("TARVO_CORPUS")) return dir;
  return TARVO_CORPUS_DIR;
}

// Gives nullopt when the page cannot be opened, so that a test can skip. Binary mode matters: text
// mode on Windows would turn CR LF into LF, and templates match line ends exactly.
std::optional<std::string> CorpusPage(const std::string& name) {
  std::ifstream in(CorpusDir() + "/pages/" + name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Repeat(const std::string& pattern, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += pattern;
  return out;
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, which must be the test
// itself, and |var| must stay in scope after it. It expands to several statements, so it cannot be
// the body of an if without braces.
#define LOAD_PAGE_OR_SKIP(var, name)                                                        \
  const std::optional<std::string> var = CorpusPage(name);                                 \
  if (!var) GTEST_SKIP() << "corpus page " << name << " not found under " << CorpusDir() \
                         << " (set TARVO_CORPUS to the corpus folder)"

TEST(CorpusPages, LinkAggregatorStoriesOnOneLine) {
  LOAD_PAGE_OR_SKIP(page, "hackernews-front.html");
  Site site;
  // Each repeat captures two fields, the address and the title, while %s skips text without
  // capturing it. HeadlineTemplate names fields 1 and 2, so the 60 fields make 30 headlines.
  site.Template = Repeat("<td class=\"title\"><a href=\"%i\">%i</a>%s", 30);
  site.HeadlineTemplate = "<a href=\"%1%\">%n2%</a>";
  site.InternalNewsTemplate = "%n2%";
  ParsePage(site, *page, {}, 0);
  ASSERT_EQ(site.Headlines.size(), 30u);
  EXPECT_EQ(site.Headlines[0].Text,
            "<a href=\"http://www.washingtonpost.com/sf/investigative/2014/09/06/stop-and-seize/?hpid=z2\">"
            "Stop and Seize</a>");
  EXPECT_EQ(site.Headlines[2].Text,
            "<a href=\"http://www.linkwok.com\">Show HN: Linkwok- Picking up where search engines left off</a>");
  EXPECT_EQ(site.Headlines[29].Text,
            "<a href=\"https://github.com/benjojo/dos_ssh\">Show HN: Use BIOS ram hacks to make an SSH server for "
            "MS-DOS, INT 10 13h OS's</a>");
  EXPECT_EQ(site.News, "Stop and Seize");
}

TEST(CorpusPages, CarriageReturnOnlyPageMatchesOnlyATemplateTypedWithCr) {
  LOAD_PAGE_OR_SKIP(page, "bbcarabic-section.html");
  // The \r is part of the text to match, just as the page has it. Eight repeats with two %i each
  // give 16 fields: addresses at even indexes, titles at odd ones.
  const std::string story = "<li class=\"teaser%s\t<a href=\"%i\">%i</a>\r%s";
  const FieldList fields = MatchFields(*page, Repeat(story, 8));
  ASSERT_EQ(fields.size(), 16u);
  EXPECT_EQ(fields[0], "/arabic/middleeast/2013/01/130107_syria_marsad_patriot.shtml");
  EXPECT_EQ(fields[2], "/arabic/middleeast/2013/01/130107_syria_assad_us_reaction.shtml");
  for (const std::string_view field : fields) EXPECT_FALSE(field.empty());

  // Arabic letters are text, and unknown entities keep their bytes.
  const auto headlines = BuildHeadlines("%n2%", fields);
  ASSERT_EQ(headlines.size(), 8u);
  // rfind with position 0 can only match at the start, so this checks how the headline begins.
  EXPECT_EQ(headlines[0].rfind("\xd8\xa7\xd9\x84\xd8\xa8\xd8\xa7\xd8\xa8\xd8\xa7: ", 0), 0u);
  EXPECT_NE(headlines[0].find("&quot;"), std::string::npos);

  // Typed with CR LF, the first title's closing piece is never found: that field runs to
  // the end of the page and every later story is lost.
  std::string crlf = Repeat(story, 8);
  // Moves on by two, past the \r and the \n just put in, so each \r gets exactly one \n.
  for (std::size_t at = crlf.find('\r'); at != std::string::npos; at = crlf.find('\r', at + 2)) {
    crlf.insert(at + 1, "\n");
  }
  const FieldList crlf_fields = MatchFields(*page, crlf);
  ASSERT_EQ(crlf_fields.size(), 16u);
  // The first address still matches because the piece that closes it, the quote and >, holds no
  // line end.
  EXPECT_EQ(crlf_fields[0], fields[0]);
  EXPECT_TRUE(page->ends_with(crlf_fields[1]));
  // The list keeps its full length of 16; fields that were not reached are empty, and a story with
  // only empty fields makes no headline.
  for (std::size_t i = 2; i < crlf_fields.size(); ++i) EXPECT_EQ(crlf_fields[i], "");
  EXPECT_EQ(BuildHeadlines("%n2%", crlf_fields).size(), 1u);
}

TEST(CorpusPages, MultiLineHeadingsReduceToOneLine) {
  LOAD_PAGE_OR_SKIP(page, "boingboing-blog.html");
  // One %i for each repeat and a template that names only field 1 make every field a headline of
  // its own.
  const FieldList fields = MatchFields(*page, Repeat("<h2>%i</h2>%s", 3));
  const auto headlines = BuildHeadlines("%n1%", fields);
  EXPECT_EQ(headlines, (std::vector<std::string>{"Wednesday, June 14, 2006", "Tuesday, June 13, 2006",
                                                 "Monday, June 12, 2006"}));
}

}  // namespace
