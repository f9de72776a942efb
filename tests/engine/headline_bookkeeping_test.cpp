/*
 * Checks how the texts found on a page are merged into a site's headline list, and what goes along
 * with that: read marks, first-seen times, the News line, example texts and the Last Checked
 * stamp. Small cases spell out the whole expected list. For long lists, ListsWithDuplicates makes
 * the input and a plain search from the start of the old list works out the answer, which
 * MergeHeadlines must match under several hash functions. ParsePage runs the full path from page
 * and template to headlines.
 */
#include "engine/headline_bookkeeping.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "engine/site.h"

namespace {

using Texts = std::vector<std::string>;

Site SiteWith(std::vector<Headline> headlines) {
  Site site;
  site.Headlines = std::move(headlines);
  return site;
}

// With an empty old list no text has an earlier entry, so each starts as new and unread.
TEST(HeadlineBookkeeping, FirstCheckMakesEveryHeadlineNewAndUnread) {
  Site site;
  MergeHeadlines(site, {"a", "b"}, 0);
  EXPECT_EQ(site.Headlines, (std::vector<Headline>{{"a", true, false}, {"b", true, false}}));
  EXPECT_EQ(CountUnread(site), 2);
}

// The result follows the order of the page, not of the old list. For example, old a (read) and b
// (unread) with the page new, a, b give new as new and unread, then a still read and b still
// unread, both no longer new.
TEST(HeadlineBookkeeping, MergeCarriesReadStateOfHeadlinesStillOnThePage) {
  struct Case {
    const char* what;
    std::vector<Headline> old;
    Texts texts;
    std::vector<Headline> merged;
  };
  const Case cases[] = {
      {"unchanged page after marking read", {{"a", true, true}, {"b", true, true}}, {"a", "b"},
       {{"a", false, true}, {"b", false, true}}},
      {"a headline added at the top", {{"a", false, true}, {"b", false, false}}, {"new", "a", "b"},
       {{"new", true, false}, {"a", false, true}, {"b", false, false}}},
      {"a change of letter case is a new headline", {{"Story", false, true}}, {"story"}, {{"story", true, false}}},
      {"a headline that left the page is forgotten", {{"gone", false, true}, {"kept", false, true}}, {"kept"},
       {{"kept", false, true}}},
      {"equal texts both take the first old one's state", {{"x", false, true}, {"x", false, false}}, {"x", "x"},
       {{"x", false, true}, {"x", false, true}}},
      {"nothing matched empties the list", {{"a", false, false}}, {}, {}},
      {"empty texts are skipped", {}, {"", "a"}, {{"a", true, false}}},
      {"a prefix is not the same headline", {{"ab", false, true}}, {"a"}, {{"a", true, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh site for each row, since the merge replaces the list it is given.
    Site site = SiteWith(c.old);
    MergeHeadlines(site, c.texts, 0);
    EXPECT_EQ(site.Headlines, c.merged);
  }
}

// The rule as it reads: search the old list from its start for the first equal text.
std::vector<Headline> MergedByTheRule(const std::vector<Headline>& old, const Texts& texts) {
  // Searches the old list again for every text, up to 3000 by 3000 comparisons here. It uses no
  // hash, so it cannot share a mistake with the merge it is compared to.
  std::vector<Headline> merged;
  for (const std::string& text : texts) {
    if (text.empty()) continue;
    Headline headline{text, true, false};
    for (const Headline& before : old) {
      if (before.Text == text) {
        headline.IsNew = false;
        headline.IsRead = before.IsRead;
        // Later equal entries may have another read state; only the first one counts.
        break;
      }
    }
    merged.push_back(headline);
  }
  return merged;
}

// Lists with many equal texts of differing read state, texts that differ only in their
// last byte, in length or by a zero byte, and empty ones, old and new.
struct Lists {
  std::vector<Headline> old;
  Texts texts;
};

// For size 3000 the pool grows from 4 texts in steps of three until it has at least 750, which
// gives 751. Each list then draws 3000 times from it, so a text turns up about four times on
// average.
Lists ListsWithDuplicates(unsigned seed, std::size_t size) {
  std::mt19937 random(seed);
  // The standard fixes the numbers mt19937 gives for a seed, but not those of
  // uniform_int_distribution. Taking the remainder keeps the lists the same with every library.
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  // The explicit length keeps the zero byte and the b; built from the bare literal, the string
  // would end after the a.
  std::vector<std::string> pool = {"", std::string(1, '\0'), std::string("a\0b", 3), std::string(40, 'x')};
  for (std::size_t i = 0; pool.size() < size / 4; ++i) {
    std::string story = "<a href=\"/s/" + std::to_string(i) + "\">Story " + std::to_string(i % 97) + "</a>";
    pool.push_back(story);
    pool.push_back(story + "!");
    // Replaces the closing >, so this text has the same length as the first and differs only in
    // its last byte. The one with "!" differs in length.
    story.back() = '?';
    pool.push_back(story);
  }
  Lists lists;
  for (std::size_t i = 0; i < size; ++i) lists.old.push_back({pool[pick(pool.size())], pick(2) == 0, pick(2) == 0});
  for (std::size_t i = 0; i < size; ++i) lists.texts.push_back(pool[pick(pool.size())]);
  return lists;
}

// The hash may only narrow the search, and equality must be decided by the texts. The constant 42
// makes all texts collide, the length makes many collide, and the shift by 40 leaves the low 40
// bits zero, which crowds a table that picks its slots by low bits.
TEST(HeadlineBookkeeping, MergeOfLongListsFollowsTheFirstEqualRuleWhateverTheHash) {
  struct Hash {
    const char* what;
    HeadlineTextHash hash;
  };
  const Hash hashes[] = {
      {"the merge's own", HashHeadlineText},
      {"every text alike", [](std::string_view) -> std::uint64_t { return 42; }},
      {"by length only", [](std::string_view text) -> std::uint64_t { return text.size() * 0x9E3779B97F4A7C15u; }},
      {"equal low bits", [](std::string_view text) -> std::uint64_t { return HashHeadlineText(text) << 40; }},
  };
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const Lists lists = ListsWithDuplicates(seed, 3000);
    const std::vector<Headline> expected = MergedByTheRule(lists.old, lists.texts);
    for (const Hash& hash : hashes) {
      SCOPED_TRACE(std::string(hash.what) + ", seed " + std::to_string(seed));
      Site site = SiteWith(lists.old);
      MergeHeadlines(site, lists.texts, hash.hash, 0);
      EXPECT_EQ(site.Headlines, expected);
    }
    // The overload without a hash argument must give the same list.
    Site site = SiteWith(lists.old);
    MergeHeadlines(site, lists.texts, 0);
    EXPECT_EQ(site.Headlines, expected);
  }
}

TEST(HeadlineBookkeeping, KeepReadMarksTakesTheFirstEqualCurrentHeadline) {
  const Lists lists = ListsWithDuplicates(9, 3000);
  std::vector<Headline> checked;
  for (const std::string& text : lists.texts) checked.push_back({text, true, false});
  // Copied before the call, since KeepReadMarks changes |checked| in place.
  std::vector<Headline> expected = checked;
  for (Headline& headline : expected) {
    for (const Headline& current : lists.old) {
      if (current.Text == headline.Text) {
        // A mark is only ever added: a headline already read stays read even when the current one
        // is unread.
        headline.IsRead = headline.IsRead || current.IsRead;
        break;
      }
    }
  }
  KeepReadMarks(checked, lists.old);
  EXPECT_EQ(checked, expected);
}

TEST(HeadlineBookkeeping, AHeadlineKeepsWhenItWasFirstSeen) {
  Site site;
  MergeHeadlines(site, {"a", "b"}, 100);
  site.Headlines[1].IsRead = true;
  // Both copies of b take the time 100 and the read mark of the old b, while c, not seen before,
  // gets 200.
  MergeHeadlines(site, {"b", "c", "b"}, 200);
  EXPECT_EQ(site.Headlines,
            (std::vector<Headline>{{"b", false, true, 100}, {"c", true, false, 200}, {"b", false, true, 100}}));
}

TEST(HeadlineBookkeeping, HeadlineThatComesBackIsNewAndUnreadAgain) {
  Site site = SiteWith({{"a", false, true}});
  // This merge drops a from the list, and with it the read mark, so nothing is left to recognize
  // it by when it returns.
  MergeHeadlines(site, {"b"}, 0);
  MergeHeadlines(site, {"a", "b"}, 0);
  EXPECT_EQ(site.Headlines[0], (Headline{"a", true, false}));
}

TEST(HeadlineBookkeeping, ParsePageReplacesHeadlinesAndNews) {
  Site site;
  site.Template = "<h2>%i</h2>%s<h2>%i</h2>";
  site.HeadlineTemplate = "%n1%";
  site.InternalNewsTemplate = "Top: %n1%";
  site.News = "old news";
  // The template captures two fields and %n1% uses one, so each heading becomes a headline. News
  // is built once, from the first field, and %n takes out the <i> tags.
  ParsePage(site, "<h2>One <i>x</i></h2> <h2>Two</h2>", {}, 0);
  EXPECT_EQ(site.Headlines, (std::vector<Headline>{{"One x", true, false}, {"Two", true, false}}));
  EXPECT_EQ(site.News, "Top: One x");

  // A page the template no longer fits empties the list and rebuilds News from empty fields.
  ParsePage(site, "<p>redesigned</p>", {}, 0);
  EXPECT_TRUE(site.Headlines.empty());
  EXPECT_EQ(site.News, "Top: ");
}

TEST(HeadlineBookkeeping, TheTextsOfTheLastCheckThatFoundHeadlinesOutliveAnEmptyOne) {
  Site site;
  // Has room for three stories, while the first page has two; a shorter page still gives the
  // headlines it has.
  site.Template = "<li><a href=\"%i\">%i</a></li>%s<li><a href=\"%i\">%i</a></li>%s<li><a href=\"%i\">%i</a></li>";
  site.HeadlineTemplate = "<a href=\"%1%\">%n2%</a>";
  ParsePage(site, "<li><a href=\"/1\">Old &amp; gone</a></li><li><a href=\"/2\">Kept</a></li>", {}, 100);
  // Newest first: what a later check found first comes before what stayed.
  ParsePage(site,
            "<li><a href=\"/3\">Fresh <b>one</b></a></li><li><a href=\"/2\">Kept</a></li>"
            "<li><a href=\"/4\">Fresh two</a></li>",
            {}, 200);
  // Fresh one and Fresh two are new in the second check and come first, in page order, though Kept
  // stands between them on the page. "Old & gone" is no longer on the page and drops out.
  EXPECT_EQ(ExampleTextsOf(site), (Texts{"Fresh one", "Fresh two", "Kept"}));
  ParsePage(site, "<p>redesigned</p>", {}, 300);
  EXPECT_TRUE(site.Headlines.empty());
  // Stored as one string with a line feed between texts, which ExampleTextsOf gives back as a
  // list. The check that found nothing leaves it alone.
  EXPECT_EQ(site.ExampleTexts, "Fresh one\nFresh two\nKept");

  site.Template = std::string();
  // Ten stories more than the limit, in both template and page, so the count below shows the limit
  // at work and not a lack of stories.
  for (std::size_t i = 0; i < kMaxExampleTexts + 10; ++i) site.Template += "<p>%i</p>%s";
  site.HeadlineTemplate = "%n1%";
  std::string page;
  for (std::size_t i = 0; i < kMaxExampleTexts + 10; ++i) page += "<p>story " + std::to_string(i) + "</p>";
  ParsePage(site, page, {}, 400);
  EXPECT_EQ(ExampleTextsOf(site).size(), kMaxExampleTexts);
}

TEST(HeadlineBookkeeping, MarkAllReadKeepsTextsAndNewFlags) {
  Site site = SiteWith({{"a", true, false}, {"b", false, false}});
  MarkAllRead(site);
  EXPECT_EQ(site.Headlines, (std::vector<Headline>{{"a", true, true}, {"b", false, true}}));
  EXPECT_EQ(CountUnread(site), 0);
}

// Hour 0 is written as 12, and month, day and hour have no leading zero. PM starts at 12:01:00:
// the first minute after noon is still written AM, so 12:00:59 gives AM and 12:01:00 gives PM. The
// year is written with all its digits, even five.
TEST(HeadlineBookkeeping, LastCheckedIsWrittenOnTheTwelveHourClock) {
  struct Case {
    LocalTime time;
    const char* text;
  };
  const Case cases[] = {
      {{2000, 6, 5, 9, 7, 3}, "6/5/2000 9:07:03 AM"},
      {{2026, 12, 22, 0, 5, 9}, "12/22/2026 12:05:09 AM"},
      {{2026, 1, 1, 12, 0, 30}, "1/1/2026 12:00:30 AM"},
      {{2026, 1, 1, 12, 0, 59}, "1/1/2026 12:00:59 AM"},
      {{2026, 1, 1, 12, 1, 0}, "1/1/2026 12:01:00 PM"},
      {{2026, 1, 1, 12, 59, 59}, "1/1/2026 12:59:59 PM"},
      {{2026, 1, 1, 11, 59, 59}, "1/1/2026 11:59:59 AM"},
      {{2026, 1, 1, 13, 0, 0}, "1/1/2026 1:00:00 PM"},
      {{2026, 10, 31, 23, 59, 59}, "10/31/2026 11:59:59 PM"},
      {{12345, 1, 2, 1, 0, 0}, "1/2/12345 1:00:00 AM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatLastChecked(c.time), c.text);
  }
}

TEST(HeadlineBookkeeping, StampUsesTheCurrentLocalTime) {
  Site site;
  StampLastChecked(site);
  // The time moves on while the test runs, so only the shape is checked; regex_match accepts
  // nothing before or after it.
  EXPECT_TRUE(std::regex_match(site.LastChecked, std::regex(R"(\d{1,2}/\d{1,2}/\d{4,} \d{1,2}:\d\d:\d\d [AP]M)")))
      << site.LastChecked;
}

}  // namespace
