// Templates written from an example: small pages that each show one way a list is
// written, and the real saved pages of the corpus, read where it lies.
#include "templates/template_suggestion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "templates/reference_template.h"
#include "templates/template_matching.h"

namespace {

using Texts = std::vector<std::string>;

// One page with the list expected from it. An empty string in addresses stands for a story without
// a link, while an empty addresses list switches the comparison off.
struct Case {
  const char* name;
  std::string page;
  Texts examples;
  Texts texts;      // the headlines' visible texts, in order
  Texts addresses;  // their links, or empty strings; none to leave them unchecked
  std::size_t stories;
};

// Ends each line with LF, the last one included, so the sample pages have real line breaks between
// their tags, as saved pages do.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + "\n";
  return out;
}

TEST(TemplateSuggestion, FindsTheListOfTheExampleAndWritesItsPattern) {
  const std::string menu_and_news = Lines({
      "<ul class=\"menu\"><li><a href=\"/\">Home</a></li><li><a href=\"/world\">World</a></li>",
      "<li><a href=\"/sport\">Sport</a></li></ul>",
      "<ul class=\"news\">",
      "<li><a href=\"/a/1\">Harbour bridge opens</a></li>",
      "<li><a href=\"/a/2\">Tram line extended</a></li>",
      "<li><a href=\"http://other.example/3\">Ferry strike ends</a></li>",
      "</ul>",
      "<ul class=\"footer\"><li><a href=\"/about\">About</a></li><li><a href=\"/jobs\">Jobs</a></li></ul>",
  });
  // Examples are matched more loosely than the texts are returned. "COUNCIL  VOTES on\tbudget"
  // finds the headline spread over two lines, and "Rain - again" finds the one with an en dash,
  // yet the expected texts have the page's own letters, with white space runs joined and
  // references decoded. In the JSON case the backslashes before the inner quotes stay in the text.
  const Case cases[] = {
      {"nested lists with a menu and a footer of the same markup",
       menu_and_news,
       {"Tram line extended"},
       {"Harbour bridge opens", "Tram line extended", "Ferry strike ends"},
       {"http://news.example/a/1", "http://news.example/a/2", "http://other.example/3"},
       3},
      {"a table, one story per row",
       Lines({"<table><tr><th>Title</th><th>Points</th></tr>",
              "<tr><td class=\"t\"><a href=\"p1.html\">First post</a></td><td>12</td></tr>",
              "<tr><td class=\"t\"><a href=\"p2.html\">Second post</a></td><td>7</td></tr>",
              "<tr><td class=\"t\"><a href=\"p3.html\">Third post</a></td><td>3</td></tr></table>",
              "<p><a href=\"/more\">More</a></p>"}),
       {"First post"},
       {"First post", "Second post", "Third post"},
       {"http://news.example/p1.html", "http://news.example/p2.html", "http://news.example/p3.html"},
       3},
      {"stories without links, one a line",
       Lines({"<h1>Notices</h1>", "<p class=\"notice\">Water off on Monday</p>",
              "<p class=\"notice\">Library closed</p>", "<p class=\"notice\">Market moves to the square</p>",
              "<p>Posted by the council</p>"}),
       {"Library closed"},
       {"Water off on Monday", "Library closed", "Market moves to the square"},
       {"", "", ""},
       3},
      {"stories over several lines, the example in other case and white space",
       Lines({"<div class=\"story\">", "  <h2>", "    <a href=\"/one\">", "      Council votes", "      on budget",
              "    </a>", "  </h2>", "</div>", "<div class=\"story\">", "  <h2>", "    <a href=\"/two\">Roadworks",
              "      finish early</a>", "  </h2>", "</div>"}),
       {"COUNCIL  VOTES on\tbudget"},
       {"Council votes on budget", "Roadworks finish early"},
       {"http://news.example/one", "http://news.example/two"},
       2},
      {"an example with character references and inner tags",
       Lines({"<ul id=\"s\"><li><a href=\"/f\">Fish &amp; chips <b>price</b> rises</a></li>",
              "<li><a href=\"/g\">Caf&eacute; opens</a></li>", "<li><a href=\"/h\">Rain &ndash; again</a></li></ul>"}),
       {"Fish & chips price rises", "Rain - again"},
       {"Fish & chips price rises", "Caf\xC3\xA9 opens", "Rain \xE2\x80\x93 again"},
       {},
       3},
      {"a first item with a class of its own and other indentation",
       Lines({"<ul>", "\t<li class=\"teaser first\">", "\t\t<a href=\"/1\">One</a>", "\t</li>",
              "    <li class=\"teaser\">", "      <a href=\"/2\">Two</a>", "    </li>", "    <li class=\"teaser\">",
              "      <a href=\"/3\">Three</a>", "    </li>", "</ul>",
              "<ul><li><a href=\"/x\">Elsewhere</a></li></ul>"}),
       {"One"},
       {"One", "Two", "Three"},
       {"http://news.example/1", "http://news.example/2", "http://news.example/3"},
       3},
      {"a title with its link after it",
       Lines({"<article><h4>Storm warning</h4><a class=\"card\" href=\"/storm\"><img src=\"s.jpg\"></a></article>",
              "<article><h4>Bridge closed</h4><a class=\"card\" href=\"/bridge\"><img src=\"b.jpg\"></a></article>"}),
       {"Storm warning"},
       {"Storm warning", "Bridge closed"},
       {"http://news.example/storm", "http://news.example/bridge"},
       2},
      {"the stories as JSON in a script",
       Lines({"<html><body><div id=\"app\"></div><script>window.state = {\"items\":[",
              "{\"title\":\"Quarry reopens\",\"url\":\"https://news.example/q\"},",
              "{\"title\":\"Ice rink \\\"saved\\\"\",\"url\":\"https://news.example/i\"}]};</script></body></html>"}),
       {"Quarry reopens"},
       {"Quarry reopens", "Ice rink \\\"saved\\\""},
       {"https://news.example/q", "https://news.example/i"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TemplateSuggestion s = SuggestTemplate(c.page, c.examples, "http://news.example/index.html");
    // Asserted because the other members are compared with a found list; on failure the reason for
    // the missing example is printed.
    ASSERT_TRUE(s.Found) << s.Missing.Reason;
    EXPECT_EQ(s.Texts, c.texts) << s.PageTemplate;
    if (!c.addresses.empty()) {
      EXPECT_EQ(s.Addresses, c.addresses);
    }
    EXPECT_EQ(s.Stories, c.stories);
    // Links must be true unless the case expects stories without links. The case that leaves its
    // addresses unchecked does have links, and testing for an empty list first also keeps front()
    // from being called on one.
    EXPECT_EQ(s.Links, c.addresses.empty() || !c.addresses.front().empty());
    // A quarter more than the stories, at least five, so that tomorrow's longer list fits.
    EXPECT_GE(s.Copies, s.Stories + 5);
    // The walk of the program itself gives the same headlines.
    EXPECT_EQ(BuildHeadlines(s.HeadlineTemplate, MatchFields(c.page, s.PageTemplate), "http://news.example/index.html"),
              s.Headlines);
  }
}

// Compares the written templates literally, so any change in how pieces are chosen shows up here,
// even if the new template would catch the same stories.
TEST(TemplateSuggestion, WritesTheTemplatesOfTheFeedsIssueForm) {
  const std::string page = "<ul><li><a href=\"/a\">Alpha</a></li><li><a href=\"/b\">Bravo</a></li></ul>";
  const TemplateSuggestion s = SuggestTemplate(page, {"Alpha"});
  ASSERT_TRUE(s.Found);
  // Each copy of the page template captures twice, first the address and then the title, so the
  // headline refers to field 1 for the link and to field 2 for the text.
  EXPECT_EQ(s.HeadlineTemplate, "<a href=\"%u1%\">%n2%</a>");
  EXPECT_EQ(s.NewsTemplate, "%n2%");
  // The shortest pieces that hold at every story: nothing else on the page needs more.
  std::string pattern;
  // Two stories plus five spare copies make seven. In each copy the skip between the closing quote
  // and ">" allows for further attributes, and the last skip leads on to the next story.
  for (int i = 0; i < 7; ++i) pattern += "<a href=\"%i\"%s>%i</a>%s";
  EXPECT_EQ(s.PageTemplate, pattern);
  // The spare copies find nothing and leave empty fields, which don't disturb the news text: it
  // takes field 2, the first story's title.
  EXPECT_EQ(BuildNews(s.NewsTemplate, MatchFields(page, s.PageTemplate)), "Alpha");
}

TEST(TemplateSuggestion, ASecondExampleSettlesWhichListIsMeant) {
  // The same story stands in the top list and in "most read": one example takes the list
  // it stands in first, a second one from the other list takes that one.
  const std::string page = Lines({
      "<div class=\"top\"><h3><a href=\"/1\">Mayor resigns</a></h3><h3><a href=\"/2\">New park</a></h3></div>",
      "<div class=\"read\"><ol><li><a href=\"/2\">New park</a></li><li><a href=\"/9\">Cat rescued</a></li>",
      "<li><a href=\"/1\">Mayor resigns</a></li></ol></div>",
  });
  // "New park" stands in both lists and the top one comes first in the page, so its two stories
  // are expected.
  EXPECT_EQ(SuggestTemplate(page, {"New park"}).Texts, (Texts{"Mayor resigns", "New park"}));
  // "Cat rescued" stands only in the second list, so that list alone holds both examples. The
  // texts come in the page's order, not in the order of the examples.
  EXPECT_EQ(SuggestTemplate(page, {"New park", "Cat rescued"}).Texts,
            (Texts{"New park", "Cat rescued", "Mayor resigns"}));

  // Two lists of one markup in different boxes: one example takes its own box's list,
  // two from both boxes take both.
  const std::string boxes = Lines({
      "<div class=\"box sport\"><ul><li><a href=\"/s1\">Cup final</a></li><li><a "
      "href=\"/s2\">Derby</a></li></ul></div>",
      "<div class=\"panel\"><div class=\"box arts\"><ul><li><a href=\"/a1\">Opera</a></li>",
      "<li><a href=\"/a2\">Gallery</a></li></ul></div></div>",
  });
  // Both boxes hold the same item markup, so four stories would match by their tags alone; the
  // count of 2 shows that the list stays within the box of the example.
  EXPECT_EQ(SuggestTemplate(boxes, {"Cup final"}).Stories, 2u);
  EXPECT_EQ(SuggestTemplate(boxes, {"Cup final", "Opera"}).Texts, (Texts{"Cup final", "Derby", "Opera", "Gallery"}));
}

// Both lists use the same item markup and differ only in the class of the list, so the menu has to
// be reported as left out of the suggestion.
TEST(TemplateSuggestion, SaysWhatWasLeftOutAndWhatCameAlong) {
  const std::string page = Lines({
      "<ul class=\"nav\"><li><a href=\"/\">Home</a></li><li><a href=\"/w\">World</a></li></ul>",
      "<ul class=\"list\"><li><a href=\"/1\">One</a></li><li><a href=\"/2\">Two</a></li></ul>",
  });
  const TemplateSuggestion s = SuggestTemplate(page, {"One"});
  ASSERT_TRUE(s.Found);
  // Asserted before front() is used below, which is undefined on an empty vector.
  ASSERT_FALSE(s.LeftOut.empty());
  // The two menu entries, "Home" and "World", make one group, and its description must quote the
  // tag of the list they stand in.
  EXPECT_EQ(s.LeftOut.front().Count, 2u);
  EXPECT_NE(s.LeftOut.front().What.find("<ul class=\"nav\">"), std::string::npos) << s.LeftOut.front().What;
}

// Each case names the closest text the page has and a part of the reason. Case is ignored only for
// A to Z, so \xC3\x89 and \xC3\xA9 count as different letters and lead to "case differs". A
// footnote inside the headline adds its digit to the visible text, hence "Rates rise1 again". In
// the last case the words do stand in the script, as a bare array entry, and still don't count as
// being in the page.
TEST(TemplateSuggestion, AnExampleThatIsNotInThePageIsExplained) {
  const struct {
    const char* name;
    std::string page;
    const char* example;
    const char* nearest;
    const char* reason;  // a part of it
  } cases[] = {
      {"only the start stands there", "<p><a href=\"/x\">Harbour bridge opens</a></p>", "Harbour bridge closes",
       "Harbour bridge opens", "goes on differently"},
      {"a letter outside A-Z in the other case", "<p>\xC3\x89t\xC3\xA9 en ville</p>", "\xC3\xA9t\xC3\xA9 en ville",
       "\xC3\x89t\xC3\xA9 en ville", "case differs"},
      {"a letter outside A-Z in the other case after a start", "<p>Caf\xC3\x89 du port</p>", "Caf\xC3\xA9 du port",
       "Caf\xC3\x89 du port", "case differs"},
      {"the text split by a tag", "<p>Rates rise<sup>1</sup> again</p>", "Rates rise again", "Rates rise1 again",
       "split by a tag"},
      {"nothing of it", "<p>Weather</p>", "Zebra crossing", "", "no part"},
      {"a page built by JavaScript",
       "<html><body><div id=root></div><script>" + std::string(20000, ' ') +
           "var s = {\"items\": [\"Zebra crossing\"]};</script></body></html>",
       "Zebra crossing", "", "built by JavaScript"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TemplateSuggestion s = SuggestTemplate(c.page, {c.example});
    ASSERT_FALSE(s.Found);
    // Examples are counted from 1, so the only one given is number 1.
    EXPECT_EQ(s.Missing.Example, 1u);
    EXPECT_FALSE(s.Missing.InPage);
    // Nearest keeps the page's own spelling, so that it can be set beside the example; it is empty
    // when nothing close was found.
    EXPECT_EQ(s.Missing.Nearest, c.nearest);
    // Only a part of the reason is compared, so the rest of the sentence can be reworded without
    // touching this table.
    EXPECT_NE(s.Missing.Reason.find(c.reason), std::string::npos) << s.Missing.Reason;
  }
  // The second example is said as the one missing.
  EXPECT_EQ(SuggestTemplate("<p><a href=\"/1\">One</a></p>", {"One", "Two"}).Missing.Example, 2u);
}

// The environment variable wins over the folder compiled in, so another corpus can be used without
// building again.
std::string CorpusDir() {
  if (const char* dir = std::getenv("TARVO_CORPUS")) return dir;
  return TARVO_CORPUS_DIR;
}

// Gives no value when the file can't be opened, which lets the caller skip instead of failing. The
// buffer iterators take each byte as it is, white space included, and binary mode leaves the line
// ends alone.
std::optional<std::string> CorpusPage(const std::string& name) {
  std::ifstream in(CorpusDir() + "/pages/" + name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The examples of bench/suggest_corpus.py (the first story of the list, and a second one
// where one cannot tell the list apart), how many stories the suggestion takes and the
// second story it gives. UTF-8 pages only: the command decodes the others first.
TEST(TemplateSuggestion, RealPagesGiveTheirLists) {
  // The first example must be the first story of its list, spelled just as the suggestion returns
  // it, since the two are compared exactly below. One literal is split in two after \xBC because
  // the "d" that follows would otherwise be read as one more hex digit.
  const struct {
    const char* page;
    Texts examples;
    std::size_t stories;
    const char* second;
  } pages[] = {
      {"hackernews-front.html",
       {"Stop and Seize"},
       31,
       "Civil Forfeiture: How prosecutors seize the assets of the innocent"},
      {"bbc-home.html",
       {"Ukraine truce shaken by new shelling", "UK set to challenge EU bonus cap"},
       8,
       "UK set to challenge EU bonus cap"},
      {"google-serp.html",
       {"Apple - Download music and more with iTunes. Play it all on iPod."},
       10,
       "Apple - iPod classic - Hold 40000 songs in your pocket."},
      {"duckduckgo-serp.html",
       {"WHAT REALLY HAPPENED | The History The US Government HOPES ..."},
       30,
       "What Happened - Wikipedia, the free encyclopedia"},
      {"boingboing-blog.html",
       {"Slipstream Science Fiction anthology defies genre conventions"},
       60,
       "College kids reportedly taking more smart drugs"},
      {"tenderlove-blog.html", {"Back Home!"}, 10, "Meow meow meow meow meow"},
      {"cnn-article.html",
       {"Harry and Meghan talk about decision to leave royal life"},
       15,
       "Foster: Harry and Meghan's new baby's name a nod to the Queen"},
      {"chip-category.html",
       {"Aldi leuchtet: LED-R\xC3\xB6hren-Testsieger im Angebot"},
       20,
       "Mal mit Druck durchwischen: Aldi S\xC3\xBC"
       "d mit K\xC3\xA4rcher-Angebote"},
      {"wikipedia-list.html", {"Repeat Performance"}, 62, "The Time Travelers"},
      {"yahoo-stream.html",
       {"Russia says foreign spies plan cyber attack on banking system"},
       31,
       "EU leader expects bloc to extend sanctions on Russia in 2017"},
  };
  for (const auto& c : pages) {
    SCOPED_TRACE(c.page);
    const std::optional<std::string> page = CorpusPage(c.page);
    // Skipping returns from the whole test, so the first page that is absent also ends the check
    // for the pages listed after it.
    if (!page) GTEST_SKIP() << "corpus page " << c.page << " not found under " << CorpusDir();
    // No page address is passed here and the links aren't compared; the story count and the first
    // two texts identify the list.
    const TemplateSuggestion s = SuggestTemplate(*page, c.examples);
    ASSERT_TRUE(s.Found) << s.Missing.Reason;
    EXPECT_EQ(s.Stories, c.stories);
    // Asserted because the two lines below index the first and second text.
    ASSERT_GE(s.Texts.size(), 2u);
    EXPECT_EQ(s.Texts[0], c.examples[0]);
    // The second story shows that the pattern moves on to the next item of the right list, which
    // the first one, being the example itself, could not prove.
    EXPECT_EQ(s.Texts[1], c.second);
  }
}

}  // namespace
