/*
 * Checks a site as a record and as a row in a list: the text and result code of each column, the
 * sort order by column, and what a copy takes along. Copies and assignments carry the stored
 * fields, while the abort flag and the downloaded body start afresh. CaseFoldCompare is tested
 * here as well, and so are the answers ListViewItem gives for a row that overrides nothing.
 */
#include "engine/site.h"

#include <gtest/gtest.h>

#include <string>

#include "base/case_fold.h"

namespace {

// GetItemText fills the caller's buffer and returns a code, 0 for a known column and 1 otherwise.
// The code is handed out just when the caller passes a pointer for it.
std::string Text(const ListViewItem& item, int column, int* result = nullptr) {
  char buffer[ListViewItem::kTextBufferSize];
  const int r = item.GetItemText(column, buffer);
  if (result != nullptr) *result = r;
  return buffer;
}

TEST(SiteRecord, NewSiteShowsItsDefaults) {
  Site site;
  EXPECT_EQ(site.GetColumnCount(), 5);
  EXPECT_EQ(site.GetImageIndex(), 0);
  const char* expected[] = {"New Site", "", "0", "0", ""};
  for (int column = 0; column < 5; ++column) {
    int result = -1;
    EXPECT_EQ(Text(site, column, &result), expected[column]);
    EXPECT_EQ(result, 0);
  }
  EXPECT_EQ(site.DataUrl, "http://");
  EXPECT_EQ(site.Origin, 0u);
  EXPECT_FALSE(site.Aborted);
}

// 5 is the first index past the last column. A bad index still fills the buffer, so the row shows
// a readable text along with the code 1.
TEST(SiteRecord, UnknownColumnsAreInvalidIndex) {
  Site site;
  for (const int column : {5, -1, 1000}) {
    int result = 0;
    EXPECT_EQ(Text(site, column, &result), "Invalid Index");
    EXPECT_EQ(result, 1);
  }
}

// The first text is cut from 300 characters to 255; the second has exactly 255 and must come
// through whole.
TEST(SiteRecord, LongTextsAreCutTo255Characters) {
  Site site;
  site.Name = std::string(300, 'n');
  site.News = std::string(255, 'w');
  EXPECT_EQ(Text(site, 0), std::string(255, 'n'));
  EXPECT_EQ(Text(site, 4), std::string(255, 'w'));
}

TEST(SiteRecord, ColumnsShowHeadlineCounts) {
  Site site;
  // Column 3 counts the headlines not yet read, whether new or not: "a" and "c" make 2, though
  // just "a" is new.
  site.Headlines = {{"a", true, false}, {"b", false, true}, {"c", false, false}};
  site.LastChecked = "6/5/2000 9:07:03 AM";
  site.News = "news";
  EXPECT_EQ(Text(site, 1), "6/5/2000 9:07:03 AM");
  EXPECT_EQ(Text(site, 2), "3");
  EXPECT_EQ(Text(site, 3), "2");
  EXPECT_EQ(Text(site, 4), "news");
}

TEST(CaseFoldedComparison, FoldsOnlyAsciiLetters) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // The underscore, 5F, lies between Z and a, so its rows show that letters are folded to lower
  // case: folded to upper, "_x" would come after "ax". E9 sorts after z, so bytes compare as
  // unsigned values.
  const Case cases[] = {
      {"Markets", "markets", 0}, {"abc", "ABD", -1},     {"Sport", "Sports", -1}, {"", "a", -1},
      {"_x", "ax", -1},          {"_x", "Ax", -1},       {"Z", "a", 1},           {"\xc3\x89", "\xc3\xa9", -1},
      {"\xe9", "z", 1},          {"same", "same", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const int r = CaseFoldCompare(c.a, c.b);
    // Reduces the result to -1, 0 or 1, as its size carries no meaning.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
    // Swapping the arguments must turn the sign around, or a sort by this comparison could not
    // rely on it.
    const int back = CaseFoldCompare(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
  }
}

TEST(SiteRecord, CompareSortsByTheClickedColumn) {
  Site seven, three;
  seven.Name = "alpha";
  three.Name = "ALPHA";
  seven.Headlines.assign(7, Headline{"h", false, false});
  three.Headlines.assign(3, Headline{"h", false, true});
  // One of the three headlines is unread again, so column 3 compares 7 with 1.
  three.Headlines[0].IsRead = false;
  // As plain text "12/10" would come before "12/9", since 1 sorts before 9; the order expected
  // below needs the dates read as dates.
  seven.LastChecked = "12/10/2026 9:00:00 AM";
  three.LastChecked = "12/9/2026 9:00:00 AM";
  seven.News = "b";
  three.News = "A";

  EXPECT_EQ(seven.Compare(&three, 0), 0);  // names equal apart from case
  EXPECT_GT(seven.Compare(&three, 1), 0);  // by time: the 10th after the 9th
  EXPECT_LT(seven.Compare(&three, 2), 0);  // more headlines first
  EXPECT_GT(three.Compare(&seven, 2), 0);
  EXPECT_LT(seven.Compare(&three, 3), 0);  // 7 unread before 1 unread
  EXPECT_GT(seven.Compare(&three, 4), 0);
  // An unknown column and a missing partner both compare as equal, so neither changes the order of
  // the rows.
  EXPECT_EQ(seven.Compare(&three, 5), 0);
  EXPECT_EQ(seven.Compare(nullptr, 0), 0);

  Site sport, sports;
  sport.Name = "Sport";
  sports.Name = "Sports";
  EXPECT_TRUE(NameBefore(sport, sports));
  EXPECT_FALSE(NameBefore(sports, sport));
  // Names that differ just in case are not before each other, as a sort's strict ordering demands.
  EXPECT_FALSE(NameBefore(seven, three));
}

TEST(SiteRecord, CopyIsDeepAndLeavesCheckStateBehind) {
  Site source;
  source.Name = "Daily News";
  source.DataUrl = "http://127.0.0.1/";
  source.LinkUrl = "http://example.test/";
  source.Template = "%i";
  source.HeadlineTemplate = "%1%";
  source.InternalNewsTemplate = "%n1%";
  source.LastChecked = "1/1/2026 1:00:00 AM";
  source.News = "n";
  source.Headlines = {{"a", true, false}, {"b", false, true}, {"c", true, true}};
  // The three fields set from here on are about a check. Origin goes along with a copy, but the
  // abort flag and the downloaded body stay behind.
  source.Origin = source.Id;
  source.Aborted = true;
  source.Fetcher.DownloadedBody = "page";

  Site copy(source);
  EXPECT_EQ(copy.Name, source.Name);
  EXPECT_EQ(copy.DataUrl, source.DataUrl);
  EXPECT_EQ(copy.LinkUrl, source.LinkUrl);
  EXPECT_EQ(copy.Template, source.Template);
  EXPECT_EQ(copy.HeadlineTemplate, source.HeadlineTemplate);
  EXPECT_EQ(copy.InternalNewsTemplate, source.InternalNewsTemplate);
  EXPECT_EQ(copy.LastChecked, source.LastChecked);
  EXPECT_EQ(copy.News, source.News);
  EXPECT_EQ(copy.Headlines, source.Headlines);
  EXPECT_EQ(copy.Origin, source.Id);
  // A copy gets an Id of its own, so it can be told from its source; the link back is Origin.
  EXPECT_NE(copy.Id, source.Id);
  EXPECT_FALSE(copy.Aborted);
  EXPECT_TRUE(copy.Fetcher.DownloadedBody.empty());

  copy.Headlines[0].IsRead = true;
  EXPECT_FALSE(source.Headlines[0].IsRead);

  Site assigned;
  // Filled beforehand, to show that assigning replaces the headlines and does not add to them.
  assigned.Headlines = {{"old", false, false}};
  assigned = source;
  EXPECT_EQ(assigned.Headlines, source.Headlines);
  EXPECT_FALSE(assigned.Aborted);
  // Every stored field, also one added after this test was written.
  EXPECT_TRUE(static_cast<const SiteStoredFields&>(Site(source)) == source);
  EXPECT_TRUE(static_cast<const SiteStoredFields&>(assigned) == source);
}

TEST(SiteRecord, AssigningToItselfChangesNothing) {
  Site site;
  site.Headlines = {{"a", true, true}};
  site.Name = "n";
  Site& same = site;
  // An assignment that emptied its own headlines before copying them would lose them here.
  site = same;
  EXPECT_EQ(site.Headlines, (std::vector<Headline>{{"a", true, true}}));
  EXPECT_EQ(site.Name, "n");
}

TEST(ListViewItemBase, DefaultsTellTheRowToBeOverloaded) {
  // Overrides nothing, so each answer below comes from the base class: no columns, no image (-1),
  // and equal to whatever it is compared with.
  struct Bare : ListViewItem {};
  Bare bare;
  int result = 0;
  EXPECT_EQ(Text(bare, 0, &result), "'virtual ListViewItem::GetItemText' should be overloaded");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(bare.GetColumnCount(), 0);
  EXPECT_EQ(bare.GetImageIndex(), -1);
  EXPECT_EQ(bare.Compare(&bare, 0), 0);
}

}  // namespace
