/*
 * Follows an output file's path pattern from site name to written document. SafeFileName turns a
 * site's name into a usable file name, PlanDocuments puts it in place of %{site} and keeps the
 * resulting paths apart, and WriteAllDocuments fills the template and writes each planned
 * document. A pattern without %{site} gives one document for all sites together.
 */
#include "documents/document_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/document_writer.h"
#include "documents/output_file.h"
#include "engine/site.h"
#include "tests/documents/scratch_folder.h"

namespace {

// Each refused character becomes one underscore, whatever its length: the three bytes of a
// zero-width space give one, while two invalid bytes give two. Device names are caught with an
// extension too, but only as whole names, so "COM10" and "Console" stay.
TEST(SafeFileName, KeepsLettersOfEveryScriptAndNothingAFileSystemRefuses) {
  const struct {
    const char* name;
    const char* safe;
  } cases[] = {
      {"The Daily Ledger", "The Daily Ledger"},
      {"Q&A: news/views <live>?*|\"\\", "Q_A_ news_views _live______"},
      {"\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xE6\x9D\xB1\xE4\xBA\xAC",
       "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xE6\x9D\xB1\xE4\xBA\xAC"},
      {".hidden", "_hidden"},
      {"..", "site"},
      {"trailing. . ", "trailing"},
      {"", "site"},
      {"tab\there\x01", "tab_here_"},
      {"\xFF\xFE latin1 \xE9", "__ latin1 _"},
      {"zero\xE2\x80\x8Bwidth\xE2\x80\xAE"
       "rtl",
       "zero_width_rtl"},
      {"CON", "_CON"},
      {"nul.txt", "_nul.txt"},
      {"COM1", "_COM1"},
      {"lpt9.html", "_lpt9.html"},
      {"COM10", "COM10"},
      {"Console", "Console"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.name), c.safe) << c.name;
  // The limit is 120 bytes, not letters.
  EXPECT_EQ(SafeFileName(std::string(300, 'x')).size(), 120u);
  // A name cut at the limit never ends inside a letter.
  std::string long_cyrillic;
  // Each of these letters takes two bytes.
  for (int i = 0; i < 100; ++i) long_cyrillic += "\xD0\x96";
  const std::string cut = SafeFileName("x" + long_cyrillic);
  // One byte for the "x" and 59 whole letters make 119; the 60th would end at 121, past the limit,
  // and is left out entirely.
  EXPECT_EQ(cut.size(), 119u);
}

TEST(PlanDocuments, OnePerSiteWithClashesToldApart) {
  ItemCollections collections;
  // Two pairs clash on purpose: "Alpha" and "alpha" differ only in case, which some file systems
  // ignore, and "A/B" and "A?B" both become "A_B".
  for (const char* name : {"Alpha", "alpha", "A/B", "A?B", "Beta"}) collections.AddSite().Name = name;
  OutputFile file;
  file.File = "feeds/%{site}.xml";
  std::vector<std::string> paths;
  for (const PlannedDocument& planned : PlanDocuments(file, *collections.Sites())) paths.push_back(planned.Path);
  // Sites come in the list's order, which sorts by name without case.
  std::vector<std::string> names;
  for (const auto& site : *collections.Sites()) names.push_back(site->Name);
  ASSERT_EQ(names, (std::vector<std::string>{"A/B", "A?B", "Alpha", "alpha", "Beta"}));
  // The first site of a clash in list order keeps the plain name and the next gets " (2)" before
  // the extension, so the order of the list decides who gets which path.
  EXPECT_EQ(paths, (std::vector<std::string>{"feeds/A_B.xml", "feeds/A_B (2).xml", "feeds/Alpha.xml",
                                             "feeds/alpha (2).xml", "feeds/Beta.xml"}));
  EXPECT_EQ(DocumentFolder(file), "feeds");
  file.File = "news.html";
  ASSERT_EQ(PlanDocuments(file, *collections.Sites()).size(), 1u);
  // No single site belongs to this document, which the null pointer tells the writer.
  EXPECT_EQ(PlanDocuments(file, *collections.Sites())[0].OnlySite, nullptr);
}

TEST(WriteAllDocuments, WritesOneDocumentPerSiteWithTheSiteInItsHeading) {
  ScratchFolder folder;
  ItemCollections collections;
  DocumentTemplate& style = collections.AddTemplate();
  // The :xml form escapes the value, so "One & Co" arrives as "One &amp; Co"; in a document for
  // all sites there is no one site to name and it stays empty.
  style.section(DocumentTemplate::Heading) = "<feed title=\"%{site:xml}\">";
  style.section(DocumentTemplate::NewHeadline) = "<i>%{title:xml}</i>";
  style.section(DocumentTemplate::Closing) = "</feed>";
  Site& one = collections.AddSite();
  one.Name = "One & Co";
  // The markup in the headline is gone from the output: %{title:xml} writes only "first".
  one.Headlines = {{"<b>first</b>", true, false, 0}};
  Site& two = collections.AddSite();
  two.Name = "Two";
  two.Headlines = {{"second", true, false, 0}};
  // The path is changed through this reference after a second output file is added, so adding one
  // must not move the first.
  OutputFile& file = collections.AddOutputFile();
  file.File = folder.File("%{site}.atom");
  file.Style = &style;
  OutputFile& whole = collections.AddOutputFile();
  whole.File = folder.File("all.xml");
  whole.Style = &style;

  std::vector<DocumentFailure> failures;
  // Two documents from the first output file, one for each site, and one from the second.
  EXPECT_EQ(WriteAllDocuments(collections, &failures), 3u);
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(ReadWholeFile(folder.path() / "One _ Co.atom"), "<feed title=\"One &amp; Co\"><i>first</i></feed>");
  EXPECT_EQ(ReadWholeFile(folder.path() / "Two.atom"), "<feed title=\"Two\"><i>second</i></feed>");
  // The list sorted Two in while it was still "New Site", before "One & Co".
  EXPECT_EQ(ReadWholeFile(folder.path() / "all.xml"), "<feed title=\"\"><i>second</i><i>first</i></feed>");

  // A document that cannot be written is named by its own path; the others are written.
  file.File = folder.File("missing/%{site}.atom");
  failures.clear();
  // Only all.xml can still be written; both per-site documents need a folder that does not exist.
  EXPECT_EQ(WriteAllDocuments(collections, &failures), 1u);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].File, folder.File("missing/Two.atom"));
  EXPECT_EQ(failures[1].File, folder.File("missing/One _ Co.atom"));
}

}  // namespace
