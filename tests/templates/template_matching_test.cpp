/*
 * Pins down with small tables which fields MatchFields cuts out of a page for a given template.
 * The first table covers captures, skips, missing pieces and the trailing marker; the second
 * covers percent pairs that count as text. Each case goes through the same call and compares the
 * whole field list, so both the number of fields and their order are checked.
 */
#include "templates/template_matching.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* what;
  std::string page;
  std::string tmpl;
  FieldList fields;
};

TEST(TemplateMatching, CutsFieldsOutOfThePage) {
  const std::string stories = "<li><a href=\"/1\">One</a></li><li><a href=\"/2\">Two</a></li>"
                              "<li><a href=\"/3\">Three</a></li>";
  // The closing skip passes over "</li>" up to the next copy, so copies can simply be strung
  // together. Each adds two fields: five copies over three stories give ten, the last four of them
  // empty.
  const std::string pattern = "<li><a href=\"%i\">%i</a>%s";
  const Case cases[] = {
      {"empty template yields no fields", "page", "", {}},
      {"template without a capture yields no fields", "page", "pa%sge", {}},
      {"just a capture takes the whole page", "whole page", "%i", {"whole page"}},
      {"empty last piece after a capture takes the rest", "head: rest of it", "head: %i", {"rest of it"}},
      {"text before the first piece is skipped", "xxABCyy", "ABC%i", {"yy"}},
      {"a missing first piece skips the whole page", "abc", "zzz%i", {""}},
      {"a missing piece gives the rest, later spans are empty", "a<b>c", "<b>%i<q>%i</q>%i",
       {"c", "", ""}},
      {"three stories, three copies", stories, pattern + pattern + pattern,
       {"/1", "One", "/2", "Two", "/3", "Three"}},
      {"five copies over three stories leave four empty fields", stories,
       pattern + pattern + pattern + pattern + pattern,
       {"/1", "One", "/2", "Two", "/3", "Three", "", "", "", ""}},
      {"pieces match case-sensitively", "<B>x</B>", "<b>%i</b>", {""}},
      {"a line break matches only CR LF", "a\nb|a\r\nc|", "a\r\n%i|", {"c"}},
      {"first occurrence despite an overlapping partial one", "xaaab", "aab%i", {""}},
      {"overlap: capture before the found piece", "xaaab!", "x%iaab%i", {"a", "!"}},
      {"a trailing marker ends the template", "abcdef", "b%icd%", {""}},
      {"a trailing marker after text still captures up to it", "abcdef", "b%id%", {"c"}},
      {"skip then capture", "<t>A</t><t>B</t>", "<t>%s</t><t>%i</t>", {"B"}},
      {"percent before another letter is literal text", "<td width=\"100%\">cell</td>",
       "width=\"100%\">%i</td>", {"cell"}},
      {"upper-case directive letters are literal", "a%Ib", "a%I%i", {"b"}},
      {"empty pieces between directives give empty fields", "abc", "%i%i", {"", "abc"}},
      {"capture at the very end of the page", "abc", "c%i", {""}},
      {"bytes above 127 match as bytes", "\xc3\xa9t\xc3\xa9: oui", "\xc3\xa9: %i", {"oui"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MatchFields(c.page, c.tmpl), c.fields);
  }
}

// A marker before anything but "i" or "s" is literal text together with the character
// after it, which never starts a directive of its own.
TEST(TemplateMatching, APercentPairIsLiteralText) {
  // Pairs are read from left to right. In "100%%%i" the first two signs make a pair and the third
  // starts the capture; in "%i|a%%%" the third one stands alone at the end and closes the
  // template, so "|a%%" is found at 1 and the field is "x".
  const Case cases[] = {
      {"double percent then i is text, not a capture", "50%off", "50%%i", {}},
      {"double percent then i is found as written", "50%%i off", "50%%i%i", {" off"}},
      {"double percent then s is text, not a skip", "a%%sb|c", "a%%sb|%i", {"c"}},
      {"an odd percent after a pair is a directive", "100%%-done", "100%%%i", {"-done"}},
      {"percent before another letter, then a capture", "a%xbc", "%x%i", {"bc"}},
      {"a pair at the end is text, not the end marker", "x|a%y|a%%", "%i|a%%", {"x|a%y"}},
      {"a pair then a trailing marker", "x|a%%y", "%i|a%%%", {"x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MatchFields(c.page, c.tmpl), c.fields);
  }
}

TEST(TemplateMatching, ZeroBytesAreOrdinaryBytes) {
  // The lengths are given because construction from a plain literal would stop at the first zero
  // byte. The template's zero matches at offset 1 and the bar at 3, which leaves "b".
  const std::string page("a\0b|c", 5);
  const std::string tmpl("\0%i|", 4);
  EXPECT_EQ(MatchFields(page, tmpl), (FieldList{"b"}));
}

}  // namespace
