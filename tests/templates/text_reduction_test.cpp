/*
 * Runs ReduceHtml over two tables of literal inputs and exact expected strings. The first table
 * covers white space, tags and entity names that are cut short or mixed with markup. The second
 * covers what happens to blanks around entities. Both tests use the same row type and loop, so a
 * new rule needs only a new row.
 */
#include "templates/text_reduction.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of either table; the label serves only to name the row when it fails.
struct Case {
  const char* what;
  std::string input;
  std::string reduced;
};

// Some rows fix results that look odd but are part of the contract. In the link row the name
// opened by & never meets a semicolon, so it takes in all that follows: blanks and angle brackets
// drop out, while the quote, the slash and the letters of the closing tag stay.
TEST(TextReduction, ReducesHtmlToOneTrimmedLine) {
  const Case cases[] = {
      {"empty input", "", ""},
      {"only white space", " \t\r\n  \n", ""},
      {"leading and trailing space go", "  word  ", "word"},
      {"a run of white space becomes one blank", "one \t\r\n two", "one two"},
      {"bold pair then a blank", "<b>one</b> two", "one two"},
      {"line-break tag without blank joins", "one<br>two", "onetwo"},
      {"line-break tag with blank before slash separates", "one<br />two", "one two"},
      {"tag attributes separate words", "one<a href=x>two</a>", "one two"},
      {"nbsp is a blank", "a&nbsp;b", "a b"},
      {"unknown, upper-case and numeric entities stay", "&amp;&LT;&#65;", "&amp;&LT;&#65;"},
      {"an unfinished entity keeps its bytes", "fish &chips", "fish &chips"},
      {"a second ampersand restarts the name", "&a&b;", "&b;"},
      {"entity inside a tag reaches the result", "a<a title=&lt;>x", "a &lt;x"},
      {"white space inside an entity name is left out of it", "x&l t;", "x &lt;"},
      {"a tag inside an entity name adds its letters to the name", "&l<b>t;", "&lbt;"},
      {"ampersand in a link with no semicolon swallows the rest", "<a href=\"?a=1&b=2\">Link text</a>",
       "&b=2\"Linktext/a"},
      {"a trailing decoded nbsp is trimmed", "a&nbsp;", "a"},
      {"bytes above 127 are text", "caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d", "caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d"},
      {"control bytes are white space", "a\x01\x1f" "b", "a b"},
      {"a lone greater-than outside a tag is text", "a > b", "a > b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReduceHtml(c.input), c.reduced);
  }
}

// Only &nbsp; is decoded: a blank of its own, which white space after it joins; any other
// entity is text that a blank may follow. So a reduced field never holds markup that the
// page only showed as text.
TEST(TextReduction, EntitiesStayAsWrittenAndKeepTheBlankAfterThem) {
  // In " &nbsp;\r\n&nbsp; " the leading white space goes, each nbsp gives a blank, the white space
  // after each joins it, and trimming takes one blank of the two, which leaves " ".
  const Case cases[] = {
      {"less-than and greater-than stay as written", "&lt;b&gt;", "&lt;b&gt;"},
      {"an escaped tag stays escaped inside a real one", "<i>&lt;i&gt;x</i>", "&lt;i&gt;x"},
      {"a blank after an entity after a blank", "Q &amp; A", "Q &amp; A"},
      {"a blank after entities in a row", "&amp; &LT; &#60;", "&amp; &LT; &#60;"},
      {"a blank after an entity at the start", "<b>&x;</b>\t\r\ny", "&x; y"},
      {"a blank after an entity at the end is trimmed", "a &lt; ", "a &lt;"},
      {"two nbsp are two blanks", "a&nbsp;&nbsp;b", "a  b"},
      {"nbsp after a blank is a blank of its own", "a &nbsp; b", "a  b"},
      {"white space after nbsp adds no blank", "a&nbsp; \r\n\tb", "a b"},
      {"a leading nbsp stays", "&nbsp;x", " x"},
      {"a trailing nbsp is trimmed as the last blank", "x&nbsp;", "x"},
      {"only the last blank is trimmed", "x &nbsp;", "x "},
      {"nbsp and blanks only", " &nbsp;\r\n&nbsp; ", " "},
      {"an entity after nbsp is text again", "a&nbsp;&amp; b", "a &amp; b"},
      {"an unfinished nbsp is text", "a &nbsp", "a &nbsp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReduceHtml(c.input), c.reduced);
  }
}

}  // namespace
