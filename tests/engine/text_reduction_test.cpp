/*
 * Checks ReduceHtml, which turns a piece of HTML into a single line of text, against a table of
 * inputs and exact outputs. The rows pin down how white space, tags and entities act on each
 * other, including results that look odd but are the expected ones. A row that fails is named in
 * the output and does not stop the rows after it.
 */
#include "engine/text_reduction.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* what;
  std::string input;
  std::string reduced;
};

TEST(TextReduction, ReducesHtmlToOneTrimmedLine) {
  // In the link row the ampersand inside href starts an entity name that no semicolon closes, so
  // the rest of the input is gathered as that name. The blank and the angle brackets drop out of
  // it, and at the end of the input the bytes come back undecoded, ampersand included.
  const Case cases[] = {
      {"empty input", "", ""},
      {"only white space", " \t\r\n  \n", ""},
      {"leading and trailing space go", "  word  ", "word"},
      {"a run of white space becomes one blank", "one \t\r\n two", "one two"},
      {"bold pair then a blank", "<b>one</b> two", "one two"},
      {"line-break tag without blank joins", "one<br>two", "onetwo"},
      {"line-break tag with blank before slash separates", "one<br />two", "one two"},
      {"tag attributes separate words", "one<a href=x>two</a>", "one two"},
      {"known entities decode", "&lt;b&gt;", "<b>"},
      {"decoded less-than does not open a tag", "&lt;i&gt;x", "<i>x"},
      {"nbsp is a blank", "a&nbsp;b", "a b"},
      {"unknown, upper-case and numeric entities stay", "&amp;&LT;&#65;", "&amp;&LT;&#65;"},
      {"an unfinished entity keeps its bytes", "fish &chips", "fish &chips"},
      {"a second ampersand restarts the name", "&a&b;", "&b;"},
      {"entity inside a tag reaches the result", "a<a title=&lt;>x", "a <x"},
      {"white space inside an entity name is left out of it", "x&l t;", "x <"},
      {"a tag inside an entity name adds its letters to the name", "&l<b>t;", "&lbt;"},
      {"ampersand in a link with no semicolon swallows the rest", "<a href=\"?a=1&b=2\">Link text</a>",
       "&b=2\"Linktext/a"},
      {"entity after white space keeps a following blank dropped", "a &lt; b", "a <b"},
      {"entity after text keeps a following blank", "a&lt; b", "a< b"},
      {"a trailing decoded nbsp is trimmed", "a&nbsp;", "a"},
      {"nbsp then a blank leaves one blank", "a&nbsp; ", "a "},
      {"bytes above 127 are text", "caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d", "caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d"},
      {"control bytes are white space", "a\x01\x1f" "b", "a b"},
      {"a lone greater-than outside a tag is text", "a > b", "a > b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReduceHtml(c.input), c.reduced);
  }
}

}  // namespace
