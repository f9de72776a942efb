// The fast walk, search and reduction against their plain forms (fuzz/reference_walk.h
// and std::string_view::find), over the corpus pages and over random bytes drawn from
// the characters that matter to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "templates/reference_template.h"
#include "templates/substring_search.h"
#include "templates/template_matching.h"
#include "templates/text_reduction.h"
#include "fuzz/reference_walk.h"

namespace {

// Directory order is unspecified, so the paths are sorted to visit the pages in the same order on
// each run. A folder that cannot be opened sets the error code and gives no entries; the callers
// take the empty result as a reason to skip.
std::vector<std::string> CorpusPages() {
  const char* env = std::getenv("TARVO_CORPUS");
  const std::filesystem::path dir = std::filesystem::path(env != nullptr ? env : TARVO_CORPUS_DIR) / "pages";
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> pages;
  for (const auto& file : files) {
    // Binary mode keeps carriage returns as stored, so the walks see the page's own bytes.
    std::ifstream in(file, std::ios::binary);
    pages.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return pages;
}

std::string Repeat(const std::string& pattern, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += pattern;
  return out;
}

// Holds the fast walk to the plain one, both in the number of fields and in the bytes of each.
void ExpectSameFields(std::string_view page, std::string_view tmpl) {
  const FieldList fields = MatchFields(page, tmpl);
  const std::vector<std::string> expected = reference::MatchFields(page, tmpl);
  // The counts must agree before the loop indexes both lists. A failed ASSERT leaves only this
  // helper, and the calling test goes on.
  ASSERT_EQ(fields.size(), expected.size());
  for (std::size_t i = 0; i < fields.size(); ++i) ASSERT_EQ(fields[i], expected[i]) << "field " << i;
}

// HTML-ish bytes: markup, entities, white space of every kind, zero and high bytes.
std::string RandomText(std::mt19937& random, std::size_t length) {
  // The zero byte inside the literal is one of the choices; the - 1 leaves out only the
  // terminator. The letters can spell nbsp, %i and %s, so the same alphabet serves for pages and
  // for templates.
  static constexpr char kAlphabet[] = "<>&;/ab nbsp\t\r\n\x01\x1f\x20\x21\x00\x7f\x80\xff%is\"=";
  std::string text(length, '\0');
  for (char& c : text) c = kAlphabet[random() % (sizeof(kAlphabet) - 1)];
  return text;
}

TEST(WalkDifferential, CorpusPagesGiveTheFieldsAndHeadlinesOfThePlainWalk) {
  const std::vector<std::string> pages = CorpusPages();
  if (pages.empty()) GTEST_SKIP() << "corpus pages not found (set TARVO_CORPUS to the corpus folder)";
  // Long repeated templates keep the walk going through much of a page; the fourth also ends in a
  // %i with no literal text after it.
  const std::string templates[] = {
      Repeat("<a href=\"%i\"%s>%i</a>%s", 200),
      Repeat("<td class=\"title\"><a href=\"%i\">%i</a>%s", 30),
      Repeat("<li%s>%i</li>%s", 100),
      Repeat("<h2>%i</h2>%s", 20) + "%i",
      Repeat("<div class=\"%s\">%i</div>\n%s", 50),
  };
  // Each entry needs its own branch in the chain below. Without one the expected text stays empty,
  // and the test would expect no headlines at all.
  const std::string headline_templates[] = {"<a href=\"%1%\">%n2%</a>", "%n1%", "%n2% - %1%", "%1%"};
  for (const std::string& page : pages) {
    for (const std::string& tmpl : templates) {
      ExpectSameFields(page, tmpl);
      const FieldList fields = MatchFields(page, tmpl);
      const std::vector<std::string> copied = reference::MatchFields(page, tmpl);
      for (const std::string& headline_template : headline_templates) {
        // Headlines as the plain reduction makes them, one copied field at a time.
        std::vector<std::string> expected;
        // A template that names field 2 takes the fields in pairs, otherwise one by one. With five
        // fields and width 2 the bases are 0 and 2, and the fifth field is left over because 4 + 2
        // > 5. With width 1, a and b are the same field.
        const std::size_t width = headline_template.find('2') != std::string::npos ? 2 : 1;
        for (std::size_t base = 0; base + width <= copied.size(); base += width) {
          const std::string& a = copied[base];
          const std::string& b = copied[base + width - 1];
          // One empty field drops the whole headline, even when the other field has text.
          if (a.empty() || b.empty()) continue;
          std::string text;
          if (headline_template == "%n1%") text = reference::ReduceHtml(a);
          if (headline_template == "%1%") text = a;
          if (headline_template == "%n2% - %1%") text = reference::ReduceHtml(b) + " - " + a;
          if (headline_template[0] == '<') text = "<a href=\"" + a + "\">" + reference::ReduceHtml(b) + "</a>";
          // A field of nothing but tags is not empty itself but can reduce to nothing, and then
          // gives no headline.
          if (!text.empty()) expected.push_back(text);
        }
        EXPECT_EQ(BuildHeadlines(headline_template, fields), expected) << headline_template;
      }
    }
  }
}

TEST(WalkDifferential, CorpusPagesReduceAsThePlainPass) {
  const std::vector<std::string> pages = CorpusPages();
  if (pages.empty()) GTEST_SKIP() << "corpus pages not found (set TARVO_CORPUS to the corpus folder)";
  for (const std::string& page : pages) {
    ASSERT_EQ(ReduceHtml(page), reference::ReduceHtml(page));
    // Pieces that start and end anywhere: inside tags, entities and runs of blanks.
    for (std::size_t at = 0; at + 4096 < page.size(); at += 4093) {
      // The length varies with the offset: 1 byte at 0, then 594 at 4093, since 4093 % 700 is 593.
      // It is never above 700, so the loop's 4096-byte margin keeps each piece whole.
      const std::string_view piece = std::string_view(page).substr(at, 1 + at % 700);
      ASSERT_EQ(ReduceHtml(piece), reference::ReduceHtml(piece)) << "at " << at;
    }
  }
}

TEST(WalkDifferential, RandomInputsAgreeWithThePlainForms) {
  // The fixed seed makes each run draw the same inputs, so a failing round can be repeated.
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    const std::string page = RandomText(random, random() % 300);
    std::string tmpl = RandomText(random, random() % 24);
    SCOPED_TRACE(::testing::Message() << "round " << round);
    ExpectSameFields(page, tmpl);
    ASSERT_EQ(ReduceHtml(page), reference::ReduceHtml(page));
    // The text already there ends in a blank, which must survive: a page of white space only has
    // to leave "x " as it was, so trimming may not reach past the appended part.
    std::string appended = "x ";
    AppendReducedHtml(appended, page);
    ASSERT_EQ(appended, "x " + reference::ReduceHtml(page));
  }
}

// Needles of every length near both ends of the blocks the search reads at once.
TEST(WalkDifferential, SubstringSearchAgreesWithFind) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string haystack(random() % 200, 'a');
    // Only four letters, so that partial matches are frequent and the search has to reject many of
    // them.
    for (char& c : haystack) c = "ab<\""[random() % 4];
    const std::size_t length = random() % 12;
    std::string needle(length, 'a');
    for (char& c : needle) c = "ab<\""[random() % 4];
    // About half the time the needle is cut from the haystack, so that longer needles are found
    // too and not only missed. The + 1 lets the cut end at the last byte.
    if (!haystack.empty() && length <= haystack.size() && random() % 2 == 0) {
      needle = haystack.substr(random() % (haystack.size() - length + 1), length);
    }
    // The start can reach the end and one past it, where an empty needle is found and not found
    // respectively.
    for (std::size_t from = 0; from <= haystack.size() + 1; from += 1 + random() % 7) {
      ASSERT_EQ(FindSubstring(haystack, needle, from), std::string_view(haystack).find(needle, from))
          << "haystack " << haystack << " needle " << needle << " from " << from;
    }
  }
}

// The filler is the needle's own first byte, so each position before the match looks like a start.
// For length 4 and shift 3 the needle is <xx" at 1003, the last four of 1007 bytes; a search from
// 1004 must find nothing.
TEST(WalkDifferential, SearchFindsANeedleInTheLastBytesOfALongPage) {
  std::string page(4096, '<');
  for (std::size_t length = 2; length <= 40; ++length) {
    const std::string needle = "<" + std::string(length - 2, 'x') + "\"";
    for (std::size_t shift = 0; shift < 40; ++shift) {
      std::string haystack = page.substr(0, 1000 + shift) + needle;
      EXPECT_EQ(FindSubstring(haystack, needle, 0), 1000 + shift);
      EXPECT_EQ(FindSubstring(haystack, needle, 1001 + shift), std::string_view::npos);
    }
  }
}

}  // namespace
