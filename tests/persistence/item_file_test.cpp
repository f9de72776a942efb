/*
 * Exports sites, output files and templates to item files, imports such files into other
 * collections, and checks both the bytes written and the items that arrive. Expected bytes are put
 * together from the fixture helpers or by the section writer, so a change of format shows up here.
 * Damaged and foreign files are stored by hand, without an export. An import adds to what the
 * collections already hold, then resolves style indexes and sorts the sites, and some tests check
 * this even where nothing could be read.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "persistence/item_file.h"
#include "persistence/settings_writer.h"
#include "persistence_fixtures.h"

using namespace persistence_test;

namespace {

// The returned reference stays good after the sort, because the list holds each site by pointer
// and sorting moves the pointers. The guard is held to the end, while the fields are filled and
// the list is sorted.
Site& AddNamedSite(ItemCollections& collections, const std::string& name, std::vector<Headline> headlines = {}) {
  Site& site = collections.AddSite();
  auto guard = collections.Sites();
  site.Name = name;
  site.LastChecked = "1/2/2024 3:04:05 PM";
  site.News = "news of " + name;
  site.Headlines = std::move(headlines);
  collections.SortSites();
  return site;
}

// Names come in list order, so comparing them checks the sorting too.
std::vector<std::string> SiteNames(ItemCollections& collections) {
  std::vector<std::string> names;
  for (const auto& site : *collections.Sites()) names.push_back(site->Name);
  return names;
}

}  // namespace

// The file keeps the order in which the sites were chosen, Zeta before alpha, and leaves out
// Middle, which was not chosen. Import then sorts them among the sites already there without
// regard to case: by plain bytes, alpha would come after Markets and Zeta.
TEST(ItemFiles, TwoExportedSitesArriveElsewhereWithHeadlinesAndFlagsSortedByName) {
  TestFolder folder;
  ItemCollections source;
  Site& zeta = AddNamedSite(source, "Zeta", {{"z1", true, false, 1700000000}, {"z2", false, true}});
  // Fields added to the format stay out of item files, whose format is fixed.
  zeta.PageAddress = "http://zeta.example/news";
  zeta.Charset = "koi8-r";
  AddNamedSite(source, "Middle");
  const Site& alpha = AddNamedSite(source, "alpha", {{"a1", true, true}});
  const std::string path = folder.File("sites.tvo");
  ASSERT_TRUE(ExportSites(source, {&zeta, &alpha}, path));

  std::string expected = Header();
  {
    auto sites = source.Sites();
    // The section writer takes a list that owns its sites, so it is given copies of the two.
    ItemCollections::SiteList copies;
    copies.push_back(std::make_unique<Site>(zeta));
    copies.push_back(std::make_unique<Site>(alpha));
    WriteSitesSection(expected, copies, RecordForm::ItemFile);
  }
  EXPECT_EQ(Contents(path), expected);

  ItemCollections target;
  AddNamedSite(target, "Markets");
  ASSERT_EQ(ImportItems(target, path), ImportResult::Imported);
  EXPECT_EQ(SiteNames(target), (std::vector<std::string>{"alpha", "Markets", "Zeta"}));
  const auto sites = target.Sites();
  EXPECT_EQ((*sites)[2]->Headlines, (std::vector<Headline>{{"z1", true, false}, {"z2", false, true}}));
  EXPECT_EQ((*sites)[0]->Headlines, (std::vector<Headline>{{"a1", true, true}}));
  EXPECT_EQ((*sites)[0]->LastChecked, "1/2/2024 3:04:05 PM");
  EXPECT_EQ((*sites)[0]->News, "news of alpha");
  EXPECT_EQ((*sites)[2]->PageAddress, "");
  EXPECT_EQ((*sites)[2]->Charset, "");
}

// Import does not look for items it already has, so two imports leave two templates with the same
// name and text.
TEST(ItemFiles, ImportingTheSameFileTwiceAddsItsItemsTwice) {
  TestFolder folder;
  ItemCollections source;
  DocumentTemplate& first = source.AddTemplate();
  first.Name = "Plain";
  first.section(DocumentTemplate::NewHeadline) = "<b>%h</b>\r\n";
  const std::string path = folder.File("templates.tvo");
  ASSERT_TRUE(ExportTemplates(source, {&first}, path));
  // The 3 right after the eight header bytes opens the templates section; sites use 1 and output
  // files 2.
  EXPECT_EQ(Contents(path).substr(8, 1), Bytes({3}));

  ItemCollections target;
  ImportItems(target, path);
  ImportItems(target, path);
  ASSERT_EQ(target.Templates().size(), 2u);
  for (const auto& document_template : target.Templates()) {
    EXPECT_EQ(document_template->Name, "Plain");
    EXPECT_EQ(document_template->section(DocumentTemplate::NewHeadline), "<b>%h</b>\r\n");
  }
}

TEST(ItemFiles, ImportingASettingsFileAddsASecondCopyOfEveryItem) {
  TestFolder folder;
  ItemCollections collections;
  FillRandom(collections, 21, 5, 3);
  Site& added = collections.AddSite();
  added.Charset = "gbk";
  added.PageAddress = "http://example.org/";
  added.Headlines = {{"seen", false, false, 5}};
  collections.AddTemplate();
  // FillRandom leaves arbitrary style indexes and an unsorted list, so both are settled before the
  // bytes are taken. The template added above gives the indexes something to point at even if the
  // seed made none.
  collections.ResolveStyles();
  collections.SortSites();
  const std::string path = folder.File("tarvo.cfg");
  Store(path, WriteSettingsFile(collections));
  // Counted now, as the import below grows these same collections.
  const std::size_t sites = collections.Sites()->size();
  const std::size_t files = collections.OutputFiles().size();
  const std::size_t templates = collections.Templates().size();

  ASSERT_EQ(ImportItems(collections, path), ImportResult::Imported);
  EXPECT_EQ(collections.Sites()->size(), 2 * sites);
  // Every site twice, with what the settings file adds to the format.
  ItemCollections twice;
  ImportItemBytes(twice, Contents(path));
  ImportItemBytes(twice, Contents(path));
  EXPECT_EQ(Describe(collections), Describe(twice));
  EXPECT_EQ(collections.OutputFiles().size(), 2 * files);
  EXPECT_EQ(collections.Templates().size(), 2 * templates);
}

TEST(ItemFiles, AnImportedStyleIndexOutOfRangeTakesTheFirstTemplateOrNone) {
  TestFolder folder;
  ItemCollections source;
  OutputFile& file = source.AddOutputFile();
  file.StyleIndex = 4;
  const std::string path = folder.File("outputs.tvo");
  ASSERT_TRUE(ExportOutputFiles(source, {&file}, path));
  // The index is exported as it stands, though the source has no template at all: after tag 32
  // come 4, 0, 0, 0, the number with its low byte first.
  EXPECT_EQ(Contents(path), Header() + Bytes({2, 4}) + StringField(30, "New Output File") +
                                StringField(31, "news.html") + Bytes({4, 32, 4, 0, 0, 0, 0, 0}));

  ItemCollections with_two;
  const DocumentTemplate& first = with_two.AddTemplate();
  with_two.AddTemplate();
  ImportItems(with_two, path);
  ASSERT_EQ(with_two.OutputFiles().size(), 1u);
  // Two templates allow indexes 0 and 1, so 4 falls back to 0 and the style points at the first.
  // The address of first survives the second AddTemplate, as templates are held by pointer.
  EXPECT_EQ(with_two.OutputFiles()[0]->StyleIndex, 0);
  EXPECT_EQ(with_two.OutputFiles()[0]->Style, &first);
  EXPECT_EQ(with_two.Templates().size(), 2u);  // the template did not travel

  ItemCollections with_none;
  ImportItems(with_none, path);
  EXPECT_EQ(with_none.OutputFiles()[0]->StyleIndex, 0);
  EXPECT_EQ(with_none.OutputFiles()[0]->Style, nullptr);
}

TEST(ItemFiles, AnUnreadableImportAddsNothingButStillResolvesAndSorts) {
  TestFolder folder;
  ItemCollections collections;
  collections.AddTemplate();
  collections.AddOutputFile().StyleIndex = 9;
  // Index 9 was there before the import and did not come from a file. It still becomes 0, as
  // resolving also runs when the file cannot be read.
  EXPECT_EQ(ImportItems(collections, folder.File("missing.tvo")), ImportResult::Unreadable);
  EXPECT_EQ(collections.OutputFiles().size(), 1u);
  EXPECT_EQ(collections.OutputFiles()[0]->StyleIndex, 0);
  EXPECT_EQ(collections.OutputFiles()[0]->Style, collections.Templates()[0].get());
}

TEST(ItemFiles, ADamagedFileKeepsTheItemsReadUpToTheDamage) {
  TestFolder folder;
  const std::string path = folder.File("cut.tvo");
  // Byte 0 ends the first site and 4 opens the second, whose name stops after "ha" without its
  // closing zero. The piece read so far is kept as a name, and sorting puts it before "kept".
  Store(path, Header() + Bytes({1, 4}) + StringField(10, "kept") + Bytes({0, 4, 0xFF, 10}) + "ha");
  ItemCollections collections;
  EXPECT_EQ(ImportItems(collections, path), ImportResult::Damaged);
  EXPECT_EQ(SiteNames(collections), (std::vector<std::string>{"ha", "kept"}));
}

TEST(ItemFiles, AnExportThatCannotBeWrittenLeavesNothingBehind) {
  TestFolder folder;
  ItemCollections collections;
  const DocumentTemplate& document_template = collections.AddTemplate();
  // Export does not create missing folders.
  EXPECT_FALSE(ExportTemplates(collections, {&document_template}, folder.File("no/such/folder/t.tvo")));

  const std::string read_only = folder.File("locked.tvo");
  Store(read_only, "before");
  SetReadOnly(read_only, true);
  // A read-only target is refused, not replaced, and keeps its old bytes. The loop below looks for
  // a temporary file left beside it.
  EXPECT_FALSE(ExportTemplates(collections, {&document_template}, read_only));
  EXPECT_EQ(Contents(read_only), "before");
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
}

TEST(ItemFiles, AFileWithoutTheHeaderIsNoItemFileAndAddsNothing) {
  TestFolder folder;
  const std::string page = folder.File("page.html");
  // A page whose bytes would otherwise read as a sites section with one site.
  Store(page, std::string("<html>\x01\x04") + StringField(10, "from a page") + Bytes({0, 0}));
  ItemCollections collections;
  collections.AddTemplate();
  collections.AddOutputFile().StyleIndex = 5;
  EXPECT_EQ(ImportItems(collections, page), ImportResult::NotItemFile);
  EXPECT_TRUE(collections.Sites()->empty());
  EXPECT_EQ(collections.OutputFiles()[0]->StyleIndex, 0);  // still resolved
  // A folder exists but cannot be read as a file, which is told apart from a file that was read
  // and lacks the header.
  EXPECT_EQ(ImportItems(collections, folder.path()), ImportResult::Unreadable);
}
