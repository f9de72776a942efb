/*
 * Checks the lists of sites, output files and templates and the rules that keep them consistent.
 * Sites are kept in case-folded name order, while the other two lists keep the order of adding.
 * Checks of a site work on a copy, a job, whose results return through UpdateCheckedSite. That
 * call finds the live site by the identity in Origin, and merges read marks instead of overwriting
 * them. Output files refer to a template by pointer and by index, which removal and ResolveStyles
 * keep in step. The last part covers the recursive data lock that lets checks and document writing
 * run on different threads.
 */
#include "documents/item_collections.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "documents/document_writer.h"
#include "base/case_fold.h"
#include "tests/documents/scratch_folder.h"

namespace {

// Copies the names out in list order, so that a test can compare the whole order at once.
std::vector<std::string> Names(ItemCollections& collections) {
  std::vector<std::string> names;
  for (const auto& site : *collections.Sites()) names.push_back(site->Name);
  return names;
}

// Folds only the letters A to Z and leaves other bytes, such as "\xE9", untouched whatever the
// locale.
std::string Folded(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// AddSite places the new site by its default name, and changing the name does not move it, so the
// list has to be sorted again. The reference stays usable afterwards because sorting reorders the
// list entries, not the sites themselves.
Site& AddNamedSite(ItemCollections& collections, const std::string& name) {
  Site& site = collections.AddSite();
  site.Name = name;
  collections.SortSites();
  return site;
}

// The second field is set to the opposite of is_read. Tests that need another combination, such as
// both false, write the headlines out in braces.
std::vector<Headline> MakeHeadlines(std::initializer_list<const char*> texts, bool is_read = false) {
  std::vector<Headline> headlines;
  for (const char* text : texts) headlines.push_back({text, !is_read, is_read});
  return headlines;
}

// The attempt must come from another thread: the mutex is recursive, so the thread that owns it
// would succeed again. std::launch::async forces a real thread, where a deferred call would run on
// the caller. A lock gained here is released when the lambda returns, so the probe leaves nothing
// held.
bool LockIsFreeForAnotherThread(ItemCollections& collections) {
  return std::async(std::launch::async, [&] {
           std::unique_lock<std::recursive_mutex> attempt(collections.DataLock(), std::try_to_lock);
           return attempt.owns_lock();
         }).get();
}

}  // namespace

TEST(SiteCollection, ANewSiteGoesToItsPlaceByNameAtOnce) {
  ItemCollections collections;
  AddNamedSite(collections, "Sports");
  AddNamedSite(collections, "Markets");
  // No SortSites call follows: AddSite itself puts the default name between "Markets" and
  // "Sports".
  Site& added = collections.AddSite();
  EXPECT_EQ(added.Name, "New Site");
  EXPECT_EQ(added.DataUrl, "http://");
  EXPECT_EQ(Names(collections), (std::vector<std::string>{"Markets", "New Site", "Sports"}));
  EXPECT_EQ((*collections.Sites())[1].get(), &added);

  // Equal names are allowed, and the second "New Site" lands next to the first.
  collections.AddSite();
  EXPECT_EQ(Names(collections), (std::vector<std::string>{"Markets", "New Site", "New Site", "Sports"}));
}

TEST(SiteCollection, SortsByCaseFoldedNameWithTies) {
  ItemCollections collections;
  // "_" has a code above the capitals and below the small letters, so its first place shows that
  // names are folded to lower case. "\xE9" must come after "zed", which holds only if bytes are
  // compared as unsigned values.
  const char* names[] = {"beta", "ALPHA", "Alpha2", "_under", "alpha", "Al", "b", "\xE9t\xE9", "Zed", "aLpHa"};
  for (const char* name : names) collections.AddSite().Name = name;
  collections.SortSites();

  std::vector<std::string> folded;
  for (const std::string& name : Names(collections)) folded.push_back(Folded(name));
  // Ties ("ALPHA", "alpha", "aLpHa") may come in any order; their folded forms may not.
  EXPECT_EQ(folded, (std::vector<std::string>{"_under", "al", "alpha", "alpha", "alpha", "alpha2", "b", "beta", "zed",
                                              "\xE9t\xE9"}));
}

TEST(SiteCollection, AppliedEditMovesTheSiteToItsNewPlace) {
  ItemCollections collections;
  AddNamedSite(collections, "Apples");
  Site& site = AddNamedSite(collections, "Bananas");
  AddNamedSite(collections, "Cherries");

  // The edit works on a separate object, so the live site and the list order do not change until
  // ApplyEditedSite.
  std::unique_ptr<Site> copy = collections.CopySiteForEditing(site);
  copy->Name = "Aardvarks";
  copy->DataUrl = "http://a.test/";
  collections.ApplyEditedSite(site, *copy);
  EXPECT_EQ(Names(collections), (std::vector<std::string>{"Aardvarks", "Apples", "Cherries"}));
  EXPECT_EQ(site.DataUrl, "http://a.test/");
  // The same Site object has moved to the front, so pointers held elsewhere still refer to it
  // after a rename.
  EXPECT_EQ((*collections.Sites())[0].get(), &site);
}

TEST(SiteCollection, ApplyingAnEditedCopyKeepsACheckThatFinishedWhileTheDialogWasOpen) {
  ItemCollections collections;
  Site& site = AddNamedSite(collections, "Site");
  site.Headlines = MakeHeadlines({"old one", "old two"});
  site.LastChecked = "1/1/2024 1:00:00 AM";
  site.News = "old news";

  // Taken before the check finishes, so this copy holds the old headlines, time and news. Applying
  // it must not bring them back.
  std::unique_ptr<Site> edited = collections.CopySiteForEditing(site);
  // Stands for the copy that a check works on. Origin ties it to the live site, and without it the
  // results would find no target.
  Site job(site);
  job.Origin = site.Id;
  job.Headlines = MakeHeadlines({"fresh"});
  job.LastChecked = "1/2/2024 1:00:00 AM";
  job.News = "fresh news";
  ASSERT_TRUE(collections.UpdateCheckedSite(job));

  edited->Name = "Renamed";
  edited->DataUrl = "http://data.test/";
  edited->LinkUrl = "http://link.test/";
  edited->Template = "<b>%i</b>";
  edited->HeadlineTemplate = "%1%";
  edited->InternalNewsTemplate = "%n1%";
  // The two copies own different fields. Name, both addresses and the three templates come from
  // the edit, while headlines, last check and news stay as the check left them.
  collections.ApplyEditedSite(site, *edited);
  EXPECT_EQ(site.Name, "Renamed");
  EXPECT_EQ(site.DataUrl, "http://data.test/");
  EXPECT_EQ(site.LinkUrl, "http://link.test/");
  EXPECT_EQ(site.Template, "<b>%i</b>");
  EXPECT_EQ(site.HeadlineTemplate, "%1%");
  EXPECT_EQ(site.InternalNewsTemplate, "%n1%");
  EXPECT_EQ(site.Headlines, MakeHeadlines({"fresh"}));
  EXPECT_EQ(site.LastChecked, "1/2/2024 1:00:00 AM");
  EXPECT_EQ(site.News, "fresh news");
}

TEST(SiteCollection, ReadMarksMadeWhileACheckRanSurviveItsCopyBack) {
  ItemCollections collections;
  Site& site = AddNamedSite(collections, "Site");
  site.Headlines = MakeHeadlines({"kept", "twice", "gone"});
  Site job(site);
  job.Origin = site.Id;
  // The check found "kept" and "twice" again (unread, as when it was queued), "twice" on
  // the page twice, and one new story.
  job.Headlines = {{"new", true, false}, {"kept", false, false}, {"twice", false, false}, {"twice", false, false}};

  // Marks the live headlines only. The job was copied earlier, so its entries are still unread.
  collections.MarkAllNewsRead();  // while the check runs
  site.Headlines.push_back({"twice", false, false});  // a later equal entry does not decide
  ASSERT_TRUE(collections.UpdateCheckedSite(job));
  // "kept" and both copies of "twice" take the read mark from the first live entry with the same
  // text, so the unread duplicate added last has no effect. "new" has no match and keeps its own
  // state. "gone" was not found by the check and drops out.
  EXPECT_EQ(site.Headlines,
            (std::vector<Headline>{
                {"new", true, false}, {"kept", false, true}, {"twice", false, true}, {"twice", false, true}}));

  // A read mark that the check itself carries over is kept as well.
  job.Headlines = {{"kept", false, true}};
  // Now the live entry is unread and the job's is read. A mark on either side is enough, while the
  // second field comes from the job.
  site.Headlines = MakeHeadlines({"kept"});
  ASSERT_TRUE(collections.UpdateCheckedSite(job));
  EXPECT_EQ(site.Headlines, (std::vector<Headline>{{"kept", false, true}}));
}

TEST(SiteCollection, UpdateCheckedSiteCopiesOnlyTheCheckResultsIntoTheOrigin) {
  ItemCollections collections;
  Site& other = AddNamedSite(collections, "Other");
  Site& site = AddNamedSite(collections, "Site");
  site.DataUrl = "http://site.test/";

  Site job(site);
  job.Origin = site.Id;
  // The name and address of the job are changed on purpose, to show that neither travels back to
  // the site.
  job.Name = "Changed by nobody";
  job.DataUrl = "http://elsewhere.test/";
  job.Headlines = MakeHeadlines({"h1", "h2"}, true);
  job.LastChecked = "2/3/2024 4:05:06 PM";
  job.News = "news";
  EXPECT_TRUE(collections.UpdateCheckedSite(job));

  EXPECT_EQ(site.Name, "Site");
  EXPECT_EQ(site.DataUrl, "http://site.test/");
  EXPECT_EQ(site.Headlines, MakeHeadlines({"h1", "h2"}, true));
  EXPECT_EQ(site.LastChecked, "2/3/2024 4:05:06 PM");
  EXPECT_EQ(site.News, "news");
  // The other site comes first in the list and must stay untouched: the target is chosen by
  // Origin, not by position.
  EXPECT_TRUE(other.Headlines.empty());
  EXPECT_EQ(other.News, "");
}

TEST(SiteCollection, ASiteRemovedWhileItsCopyIsCheckedIsNotUpdated) {
  ItemCollections collections;
  Site& keep = AddNamedSite(collections, "Keep");
  Site& removed = AddNamedSite(collections, "Removed");
  // Origin is set before copying, which shows that the copy constructor carries it into the job.
  removed.Origin = removed.Id;
  Site job(removed);
  ASSERT_EQ(job.Origin, removed.Id);

  // From here on the reference to the removed site must not be used. The job has its own copy of
  // the id and stays valid.
  collections.RemoveSite(&removed);
  job.Headlines = MakeHeadlines({"late"});
  job.News = "late news";
  EXPECT_FALSE(collections.UpdateCheckedSite(job));
  EXPECT_EQ(Names(collections), (std::vector<std::string>{"Keep"}));
  EXPECT_TRUE(keep.Headlines.empty());

  // A site added next usually takes the removed one's memory; it is still another site.
  Site& newcomer = collections.AddSite();
  // Had the job been matched by address, it could now hit the new site. Matching by id rules that
  // out.
  EXPECT_FALSE(collections.UpdateCheckedSite(job));
  EXPECT_TRUE(newcomer.Headlines.empty());
  EXPECT_EQ(newcomer.News, "");

  Site orphan;
  EXPECT_FALSE(collections.UpdateCheckedSite(orphan));  // a job without an origin
}

TEST(SiteCollection, RemovalGoesByIdentityNotByName) {
  ItemCollections collections;
  Site& first = AddNamedSite(collections, "Twin");
  Site& second = AddNamedSite(collections, "Twin");
  first.DataUrl = "http://first.test/";
  second.DataUrl = "http://second.test/";
  Site stranger;
  stranger.Name = "Twin";

  // Neither a site that is not in the list, even with an equal name, nor a null pointer removes
  // anything.
  collections.RemoveSite(&stranger);
  collections.RemoveSite(nullptr);
  EXPECT_EQ(collections.Sites()->size(), 2u);

  collections.RemoveSite(&second);
  ASSERT_EQ(collections.Sites()->size(), 1u);
  EXPECT_EQ((*collections.Sites())[0]->DataUrl, "http://first.test/");
}

TEST(OutputFileAndTemplateCollections, NewItemsGoToTheEndAndRemovalGoesByIdentity) {
  ItemCollections collections;
  OutputFile& a = collections.AddOutputFile();
  a.Name = "Zulu";
  OutputFile& b = collections.AddOutputFile();
  OutputFile& c = collections.AddOutputFile();
  c.Name = "Alpha";
  EXPECT_EQ(collections.OutputFiles().back().get(), &c);
  EXPECT_EQ(b.Name, "New Output File");
  // Removes the middle entry. "Zulu" stays ahead of "Alpha", since output files are not sorted by
  // name as sites are.
  collections.RemoveOutputFile(&b);
  ASSERT_EQ(collections.OutputFiles().size(), 2u);
  EXPECT_EQ(collections.OutputFiles()[0].get(), &a);
  EXPECT_EQ(collections.OutputFiles()[1].get(), &c);

  DocumentTemplate& t1 = collections.AddTemplate();
  t1.Name = "Zulu";
  DocumentTemplate& t2 = collections.AddTemplate();
  EXPECT_EQ(collections.Templates()[0].get(), &t1);
  EXPECT_EQ(collections.Templates()[1].get(), &t2);
  EXPECT_EQ(t2.Name, "New Document Template");
  DocumentTemplate stranger;
  collections.RemoveTemplate(&stranger);
  EXPECT_EQ(collections.Templates().size(), 2u);
}

TEST(OutputFileAndTemplateCollections, RemovingATemplateKeepsEveryStoredStyleIndexOnItsTemplate) {
  struct Case {
    int removed;           // position among A, B, C, D
    bool resolved;         // the file's style is set, or only its index (as loaded)
    std::int32_t index_after;
    bool style_kept;
  };
  // The file is styled C (position 2).
  const Case cases[] = {
      {0, true, 1, true}, {1, true, 1, true}, {3, true, 2, true}, {2, true, 0, false},
      {0, false, 1, false}, {3, false, 2, false}, {2, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "removed " << c.removed << (c.resolved ? ", resolved" : ", index only"));
    ItemCollections collections;
    std::vector<DocumentTemplate*> templates;
    for (const char* name : {"A", "B", "C", "D"}) {
      templates.push_back(&collections.AddTemplate());
      templates.back()->Name = name;
    }
    OutputFile& file = collections.AddOutputFile();
    file.StyleIndex = 2;
    if (c.resolved) file.Style = templates[2];
    collections.RemoveTemplate(templates[static_cast<std::size_t>(c.removed)]);
    EXPECT_EQ(file.StyleIndex, c.index_after);
    // In the index-only cases the style stays null: removal corrects the number but does not look
    // up the template.
    EXPECT_EQ(file.Style, c.style_kept ? templates[2] : nullptr);
    // Once C itself is gone, index 0 names A, so there is no C to look for.
    if (c.removed != 2) {
      EXPECT_EQ(collections.Templates()[static_cast<std::size_t>(file.StyleIndex)]->Name, "C");
    }
  }
}

TEST(OutputFileAndTemplateCollections, ResolveStylesSelectsByIndexOrFallsBackToTheFirst) {
  struct Case {
    int templates;
    std::int32_t index;
    std::int32_t index_after;
    int style_after;  // position, or -1 for none
  };
  // Valid indexes run from 0 to one less than the number of templates. With three templates, 3 is
  // the first value past the end and falls back to 0, as do negative values. With no templates the
  // index still becomes 0, but the style is null.
  const Case cases[] = {
      {3, 0, 0, 0}, {3, 2, 2, 2}, {3, 7, 0, 0}, {3, 3, 0, 0}, {3, -1, 0, 0}, {3, INT32_MIN, 0, 0},
      {1, 0, 0, 0}, {0, 0, 0, -1}, {0, 7, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.templates) + " templates, index " + std::to_string(c.index));
    ItemCollections collections;
    for (int i = 0; i < c.templates; ++i) collections.AddTemplate();
    DocumentTemplate unrelated;
    OutputFile& file = collections.AddOutputFile();
    file.StyleIndex = c.index;
    file.Style = &unrelated;  // whatever the style was, the index decides
    // Here the index decides and the pointer is replaced, the reverse of WriteDocument, where a
    // style found in the list corrects the index.
    collections.ResolveStyles();
    EXPECT_EQ(file.StyleIndex, c.index_after);
    EXPECT_EQ(file.Style, c.style_after < 0 ? nullptr : collections.Templates()[c.style_after].get());
  }
}

TEST(OutputFileAndTemplateCollections, IndexSevenOfThreeIsWrittenWithTheFirstTemplate) {
  ScratchFolder folder;
  ItemCollections collections;
  for (const char* name : {"first", "second", "third"}) {
    DocumentTemplate& t = collections.AddTemplate();
    t.Name = name;
    t.section(DocumentTemplate::Heading) = name;
  }
  OutputFile& file = collections.AddOutputFile();
  file.File = folder.File("seven.html");
  file.StyleIndex = 7;
  // Turns the index 7 into 0 and sets the style to the first template before the write. With no
  // sites and only the heading filled, the document is just that template's name.
  collections.ResolveStyles();
  EXPECT_EQ(WriteDocument(file, collections), DocumentWriteResult::Written);
  EXPECT_EQ(ReadWholeFile(folder.File("seven.html")), "first");
}

TEST(ItemCollections, ClearDestroysEveryItem) {
  ItemCollections collections;
  collections.AddSite();
  collections.AddOutputFile();
  collections.AddTemplate();
  collections.Clear();
  EXPECT_TRUE(collections.Sites()->empty());
  EXPECT_TRUE(collections.OutputFiles().empty());
  EXPECT_TRUE(collections.Templates().empty());
}

TEST(ItemCollections, CopiesForExportAreDeepAndIndependent) {
  ItemCollections collections;
  Site& site = AddNamedSite(collections, "S");
  site.Headlines = MakeHeadlines({"a", "b"});
  DocumentTemplate& style = collections.AddTemplate();
  style.section(DocumentTemplate::Heading) = "h";
  OutputFile& file = collections.AddOutputFile();
  file.Style = &style;

  auto sites = collections.CopySites({&site});
  auto files = collections.CopyOutputFiles({&file});
  auto templates = collections.CopyTemplates({&style});
  ASSERT_EQ(sites.size(), 1u);
  ASSERT_EQ(files.size(), 1u);
  ASSERT_EQ(templates.size(), 1u);
  // Changes go to the copies, and the originals are checked afterwards. This would fail if a copy
  // shared its headlines or sections with the original.
  sites[0]->Headlines[0].IsRead = true;
  templates[0]->section(DocumentTemplate::Heading) = "changed";
  EXPECT_FALSE(site.Headlines[0].IsRead);
  EXPECT_EQ(style.section(DocumentTemplate::Heading), "h");
  // The copied output file still points at the original template, not at the copy made beside it.
  EXPECT_EQ(files[0]->Style, &style);
  EXPECT_EQ(sites[0]->Headlines.size(), 2u);
}

TEST(DataLock, TheSiteGuardHoldsTheLockForItsWholeLife) {
  ItemCollections collections;
  EXPECT_TRUE(LockIsFreeForAnotherThread(collections));
  {
    const auto sites = collections.Sites();
    EXPECT_FALSE(LockIsFreeForAnotherThread(collections));
    // Re-entrant: the same thread may add a site while it holds the guard.
    collections.AddSite();
    // The guard gives a view of the live list, so it sees the site added after the guard was
    // taken.
    EXPECT_EQ(sites->size(), 1u);
  }
  EXPECT_TRUE(LockIsFreeForAnotherThread(collections));
}

// A worker replacing headlines while documents are written must never tear a document:
// each one shows the site either wholly before or wholly after an update.
TEST(DataLock, DocumentsWrittenDuringChecksShowWholeUpdates) {
  ScratchFolder folder;
  ItemCollections collections;
  DocumentTemplate& style = collections.AddTemplate();
  style.section(DocumentTemplate::NewHeadline) = "%h;";
  // The check time is written after the headlines, so a document that mixed the headlines of one
  // update with the time of another would match neither reference.
  style.section(DocumentTemplate::SiteClosing) = "|%u";
  Site& site = AddNamedSite(collections, "S");
  OutputFile& file = collections.AddOutputFile();
  file.File = folder.File("live.html");
  file.Style = &style;

  Site even(site), odd(site);
  // Both jobs lead back to the same live site, so each update replaces the results of the other.
  even.Origin = odd.Origin = site.Id;
  for (int i = 0; i < 200; ++i) {
    // The headlines stay unread throughout, so they use the one headline section that is filled.
    even.Headlines.push_back({"even" + std::to_string(i), true, false});
    odd.Headlines.push_back({"odd" + std::to_string(i), true, false});
  }
  even.LastChecked = "even";
  odd.LastChecked = "odd";
  // Both reference documents are built before the worker starts, so each one surely shows a single
  // complete update.
  collections.UpdateCheckedSite(even);
  const std::string even_doc = BuildDocument(style, *collections.Sites());
  collections.UpdateCheckedSite(odd);
  const std::string odd_doc = BuildDocument(style, *collections.Sites());

  std::atomic<bool> stop{false};
  std::thread worker([&] {
    for (int i = 0; !stop; ++i) collections.UpdateCheckedSite(i % 2 == 0 ? even : odd);
  });
  int torn = 0;
  for (int i = 0; i < 200; ++i) {
    // A failed write is counted as well, so the final 0 also means that all 200 writes succeeded.
    if (WriteDocument(file, collections) != DocumentWriteResult::Written) ++torn;
    const std::string written = ReadWholeFile(folder.File("live.html"));
    if (written != even_doc && written != odd_doc) ++torn;
  }
  // The flag must be set before the join, or the worker's loop would never end. The result is
  // checked only after the join, because destroying a thread that is still joinable terminates the
  // program.
  stop = true;
  worker.join();
  EXPECT_EQ(torn, 0);
}

TEST(SiteCollection, MarkAllNewsReadSetsEveryHeadlineOfEverySite) {
  ItemCollections collections;
  AddNamedSite(collections, "A").Headlines = MakeHeadlines({"1", "2"});
  // A second site makes sure that marking does not stop after the first.
  AddNamedSite(collections, "B").Headlines = MakeHeadlines({"3"});
  collections.MarkAllNewsRead();
  for (const auto& site : *collections.Sites()) {
    for (const Headline& headline : site->Headlines) EXPECT_TRUE(headline.IsRead) << headline.Text;
  }
}

// A job remembers where its site stood; when the list moved meanwhile, the site is still
// found by its identity, never the one that took its place.
TEST(ItemCollectionsCheckedSite, TheRememberedPlaceIsOnlyAHint) {
  ItemCollections collections;
  Site& first = collections.AddSite();
  first.Name = "B";
  Site job(first);
  job.Origin = first.Id;
  // Position 0 is right at this moment, as "B" is the only site. It goes stale once "A" is sorted
  // in front.
  job.OriginIndex = 0;
  job.News = "checked";
  Site& before = collections.AddSite();
  before.Name = "A";
  collections.SortSites();  // A takes B's place
  ASSERT_EQ(collections.Sites()->front().get(), &before);
  // After sorting, "A" is at 0 and "B" at 1. Hint 0 names the wrong site, 1 the right one, and 7
  // lies past the end of the two entries. In each case the id must lead to "B".
  for (const std::size_t hint : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
    SCOPED_TRACE(hint);
    job.OriginIndex = hint;
    // The call returns a pointer to the live site that it updated, which is why other tests can
    // treat the result as true or false.
    EXPECT_EQ(collections.UpdateCheckedSite(job), &first);
    EXPECT_EQ(first.News, "checked");
    EXPECT_EQ(before.News, "");
  }
}
