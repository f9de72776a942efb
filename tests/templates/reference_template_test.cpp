/*
 * Pins down the template language that turns a list of fields into headlines or into one news
 * text. BuildHeadlines repeats the template over successive groups of fields and drops a group
 * that is incomplete or has an empty field it needs, while BuildNews runs once with numbers
 * counted from the start of the list. The tables cover raw, reduced and address references
 * together with malformed ones, whose exact leftovers are part of the expected result.
 */
#include "templates/reference_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Headlines = std::vector<std::string>;

// An empty |headlines| expects no headline at all, which differs from a list holding one empty
// string.
struct HeadlineCase {
  const char* what;
  std::string tmpl;
  FieldList fields;
  Headlines headlines;
};

// The highest field number sets how many fields a round takes: "%1%-%2%" takes two, so five fields
// give two headlines and the fifth is left over.
TEST(ReferenceTemplates, BuildOneHeadlinePerRoundOfFields) {
  const FieldList six = {"a", "A", "b", "B", "c", "C"};
  const FieldList five = {"a", "A", "b", "B", "c"};
  // Whatever character follows the number closes the reference and is lost. In "%1 and %2 ." both
  // closing characters are blanks, which gives "xand y.". Whether a field is empty is judged
  // before it is reduced, so "<br>" keeps its round although it reduces to nothing.
  const HeadlineCase cases[] = {
      {"no fields, no headlines", "%1%", {}, {}},
      {"empty template, no headlines", "", six, {}},
      {"pairs over six fields", "%1%-%2%", six, {"a-A", "b-B", "c-C"}},
      {"pairs over five fields drop the incomplete third", "%1%-%2%", five, {"a-A", "b-B"}},
      {"only field 2 uses every second field", "[%2%]", six, {"[A]", "[B]", "[C]"}},
      {"an empty field drops its round, the next round goes on", "%1%:%2%", {"a", "", "b", "B"}, {"b:B"}},
      {"a field that reduces to nothing still counts", "%n1%|", {"<br>"}, {"|"}},
      {"literal only: one headline when there is a field", "fixed", {"x", "y"}, {"fixed"}},
      {"reduced reference", "<a href=\"%1%\">%n2%</a>", {"/u", " <b>Big</b>\n news "},
       {"<a href=\"/u\">Big news</a>"}},
      {"a blank as closing character is swallowed", "%1 and %2 .", {"x", "y"}, {"xand y."}},
      {"percent, upper-case N, one, percent gives 1", "%N1%", {"x"}, {"1"}},
      {"%0% yields nothing", "<%0%>", {"x"}, {"<>"}},
      {"%% yields one percent", "%%%1%", {"x"}, {"%x"}},
      {"a reference at the very end without closing yields nothing", "[%5", {"1", "2", "3", "4", "5"}, {"["}},
      {"%12 at the very end is field 1 closed by the 2", "<%12", {"f1", "f2"}, {"<f1", "<f2"}},
      {"a trailing percent is nothing", "x%1%%", {"a"}, {"xa"}},
      {"a trailing %n is nothing", "x%1%%n", {"a"}, {"xa"}},
      {"%n before a non-digit drops three characters", "%nab%1%", {"a"}, {"ba"}},
      {"percent before another letter drops both", "%q%1%", {"a"}, {"a"}},
      {"field beyond the list fails the round", "%1%%3%", {"a", "b"}, {}},
      {"two digit field numbers", "%10%", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, {"ten"}},
  };
  for (const HeadlineCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildHeadlines(c.tmpl, c.fields), c.headlines);
  }
}

// Only the page template reads "%%" as a pair; a reduced reference keeps entities as
// written, so a headline built from reduced fields holds no markup of the page's text.
TEST(ReferenceTemplates, ReducedFieldsKeepEntitiesAndPercentStaysOnePercent) {
  // Of the entities here only &nbsp; is lost in reduction; &lt;, &gt; and &amp; come through as
  // written.
  const HeadlineCase cases[] = {
      {"%% before i is one percent and a letter", "%%i%1%", {"x"}, {"%ix"}},
      {"escaped markup stays escaped, blanks after entities stay", "<a>%n1%</a>",
       {"&lt;b&gt; Q &amp; A"}, {"<a>&lt;b&gt; Q &amp; A</a>"}},
      {"a field of nbsp and blanks reduces to its blanks", "%n1%", {"&nbsp; &nbsp;"}, {" "}},
      {"the raw field keeps them", "[%1%]", {"&nbsp; &nbsp;"}, {"[&nbsp; &nbsp;]"}},
  };
  for (const HeadlineCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildHeadlines(c.tmpl, c.fields), c.headlines);
  }
  EXPECT_EQ(BuildNews("%n1%|%n2%", {"x&nbsp;", "&lt;i&gt;"}), "x|&lt;i&gt;");
}

// "%u" only means an address before a digit; every other "%u" is dropped with its "u",
// as it always was.
TEST(ReferenceTemplates, AddressReferencesGiveTheFieldAsAnAbsoluteAddress) {
  const std::string page = "http://news.example/today/";
  // Four rounds of two. The second has a refused address but a field that is not empty, so its
  // headline stays with an empty href; the third has an empty first field and is dropped.
  const FieldList fields = {"/3\" onmouseover=\"x", "Three", "javascript:alert(1)", "Four", "", "Five", "5.html",
                            "Six"};
  EXPECT_EQ(BuildHeadlines("<a href=\"%u1%\">%n2%</a>", fields, page),
            (Headlines{"<a href=\"http://news.example/3%22%20onmouseover=%22x\">Three</a>",
                       "<a href=\"\">Four</a>", "<a href=\"http://news.example/today/5.html\">Six</a>"}));
  // Numbers count from the start of the list here: 7 is "5.html" and 8 is "Six".
  EXPECT_EQ(BuildNews("%u7%|%n8%", fields, page), "http://news.example/today/5.html|Six");
  EXPECT_EQ(BuildNews("%u7%", fields), "");  // no page address: nothing to resolve against

  const HeadlineCase cases[] = {
      {"%u before a letter drops two characters", "%ux%1%", {"a"}, {"xa"}},
      {"a trailing %u is nothing", "x%1%%u", {"a"}, {"xa"}},
      {"%u and a digit at the very end is nothing", "[%u1", {"a"}, {"["}},
      {"%u0% is nothing", "<%u0%>", {"a"}, {"<>"}},
      {"upper-case U is no address", "%U1%", {"a"}, {"1"}},
  };
  for (const HeadlineCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The page is passed so that an empty result comes from the way the reference is written and
    // not from a lack of anything to resolve against.
    EXPECT_EQ(BuildHeadlines(c.tmpl, c.fields, page), c.headlines);
  }
}

TEST(ReferenceTemplates, HugeFieldNumbersWrapAndNeverLoop) {
  // 4294967297 wraps to field 1 in 32-bit arithmetic.
  EXPECT_EQ(BuildHeadlines("%4294967297%", {"a", "b"}), (Headlines{"a", "b"}));
  // 2147483648 wraps to a negative number: every round fails and makes no progress.
  EXPECT_EQ(BuildHeadlines("%2147483648%", {"a", "b"}), Headlines{});
  // Without rounds a negative number is just a field outside the list and gives no text.
  EXPECT_EQ(BuildNews("%2147483648%", {"a", "b"}), "");
}

TEST(ReferenceTemplates, CompileMergesLiteralsAndKeepsReferences) {
  // The pair "%%" adds its percent to the literal around it, so "a", "%" and "b" make one token,
  // followed by the reference and "c".
  const ReferenceTemplate tokens = CompileReferenceTemplate("a%%b%n2%c");
  // Stops the test on a wrong count, before the lines below index past the end.
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0].literal, "a%b");
  EXPECT_EQ(tokens[1].kind, ReferenceToken::Kind::ReducedReference);
  EXPECT_EQ(tokens[1].field, 2);
  EXPECT_EQ(tokens[2].literal, "c");
}

// Expects a single string, because a news text is built once and not per round.
struct NewsCase {
  const char* what;
  std::string tmpl;
  FieldList fields;
  std::string news;
};

TEST(ReferenceTemplates, BuildNewsFromAbsoluteFields) {
  // Unlike in headlines, an empty or missing field costs only its own text: "[%1%][%2%]" with an
  // empty first field still gives "[][b]".
  const NewsCase cases[] = {
      {"empty template", "", {"a"}, ""},
      {"field 9 of three gives only literal text", "News: %9%!", {"a", "b", "c"}, "News: !"},
      {"empty fields are allowed", "[%1%][%2%]", {"", "b"}, "[][b]"},
      {"reduced and raw", "%n2% (%1%)", {"/x", "<i>Title</i>"}, "Title (/x)"},
      {"absolute numbers do not repeat", "%1%", {"a", "b", "c"}, "a"},
  };
  for (const NewsCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildNews(c.tmpl, c.fields), c.news);
  }
}

}  // namespace
