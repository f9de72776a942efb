/*
 * Checks the whole path from stored sites and templates to the bytes of a document on disk.
 * ExpandPlaceholders fills one template section, BuildDocument strings the sections together over
 * the site list, WriteDocument settles which template an output file uses before writing, and
 * WriteAllDocuments repeats that per output file and counts the successes. ReplaceDocumentFile is
 * the lowest step and is also tested directly, with links, pipes, devices and failed writes. Small
 * helpers fill an ItemCollections with tagged templates, so an expected string shows which section
 * produced each part. Tests that touch the disk work in their own ScratchFolder and read the
 * result back.
 */
#include "documents/document_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "documents/document_file.h"
#include "tests/documents/scratch_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "base/windows_handles.h"
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace {

// Sets just these three fields. Headlines stay empty, so a test that needs some assigns them
// afterwards.
Site MakeSite(const std::string& name, const std::string& checked, const std::string& link) {
  Site site;
  site.Name = name;
  site.LastChecked = checked;
  site.LinkUrl = link;
  return site;
}

Headline MakeHeadline(const std::string& text, bool is_read) {
  Headline headline;
  headline.Text = text;
  headline.IsRead = is_read;
  return headline;
}

// Gives each section its own marker, so the output shows which section was used and in what order.
// With tag "d", a site "S" holding an unread "a" and a read "b" comes out as "<d>[S]+a-b[/S]</d>".
// The returned reference belongs to the collection and is used after further templates are added.
DocumentTemplate& AddStyle(ItemCollections& collections, const std::string& tag) {
  DocumentTemplate& style = collections.AddTemplate();
  style.Name = tag;
  style.section(DocumentTemplate::Heading) = "<" + tag + ">";
  style.section(DocumentTemplate::SiteHeading) = "[%t]";
  style.section(DocumentTemplate::NewHeadline) = "+%h";
  style.section(DocumentTemplate::OldHeadline) = "-%h";
  style.section(DocumentTemplate::SiteClosing) = "[/%t]";
  style.section(DocumentTemplate::Closing) = "</" + tag + ">";
  return style;
}

// A null style is a valid argument and stands for an output file that has no template chosen yet.
// StyleIndex keeps its default unless the test sets it.
OutputFile& AddOutput(ItemCollections& collections, const std::string& path, const DocumentTemplate* style) {
  OutputFile& file = collections.AddOutputFile();
  file.File = path;
  file.Style = style;
  return file;
}

}  // namespace

// Inserted text is not scanned again. The link contains "%t" and the headline contains "%t" and
// "%h", and they must come out unchanged; otherwise a story's own text could pull in other fields.
TEST(PlaceholderExpansion, FillsTheFourPlaceholdersAndLeavesEverythingElse) {
  const Site site = MakeSite("Daily <News> & Co", "1/2/2024 3:04:05 PM", "http://example.test/?a=1&b=%t");
  const Headline headline = MakeHeadline("Rates %t rise %h 100%", false);
  struct Case {
    const char* label;
    std::string section;
    // False passes a null pointer. A placeholder whose source is null disappears instead of
    // staying in the text, so "(%h)%t" without a headline gives "()" and then the site name.
    bool has_site, has_headline;
    std::string expected;
  };
  // Two percent signs are consumed as a pair and both are kept, so the second cannot start a
  // placeholder. "%%t" therefore stays "%%t", while in "%%%t" the pair is copied first and the
  // third sign is free to form "%t", giving "%%" and the name. A percent at the very end has no
  // letter after it and is copied as it is.
  const Case cases[] = {
      {"all four in a headline section", "%t|%u|%l|%h", true, true,
       "Daily <News> & Co|1/2/2024 3:04:05 PM|http://example.test/?a=1&b=%t|Rates %t rise %h 100%"},
      {"no headline in a site section", "(%h)%t", true, false, "()Daily <News> & Co"},
      {"nothing in heading or closing", "a%tb%uc%ld%he", false, false, "abcde"},
      {"trailing percent", "100%", true, true, "100%"},
      {"lone percent", "%", false, false, "%"},
      {"percent pair then t", "%%t", true, true, "%%t"},
      {"pair then placeholder", "%%%t", true, true, "%%Daily <News> & Co"},
      {"upper case and other letters", "%T %U %x %1 %\r\n", true, true, "%T %U %x %1 %\r\n"},
      {"percent before trailing percent", "x%%", true, true, "x%%"},
      {"placeholders back to back", "%t%t", true, false, "Daily <News> & CoDaily <News> & Co"},
      {"empty section", "", true, true, ""},
      {"line breaks and markup kept", "<li>\r\n%h\r\n</li>", true, true, "<li>\r\nRates %t rise %h 100%\r\n</li>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Starting with text in the buffer proves that the function appends and does not clear what
    // earlier sections put there.
    std::string out = "kept:";
    ExpandPlaceholders(out, c.section, c.has_site ? &site : nullptr, c.has_headline ? &headline : nullptr);
    EXPECT_EQ(out, "kept:" + c.expected);
  }
}

// Here the site exists but its fields are empty, unlike the null site in the table above. Both
// give nothing for the placeholder, and the literal characters around it remain.
TEST(PlaceholderExpansion, AnEmptyLastCheckedOfASiteNeverCheckedInsertsNothing) {
  const Site site = MakeSite("S", "", "");
  std::string out;
  ExpandPlaceholders(out, "<%u|%l>", &site, nullptr);
  EXPECT_EQ(out, "<|>");
}

TEST(BuildDocument, JoinsSectionsPerSiteAndHeadlineInCollectionOrder) {
  ItemCollections collections;
  DocumentTemplate& style = AddStyle(collections, "doc");
  style.section(DocumentTemplate::SiteHeading) = "[%t %u %l]";
  {
    Site& markets = collections.AddSite();
    markets = MakeSite("Markets", "5/6/2024 7:08:09 AM", "http://m.test/");
    // The second headline is unread but has no text. It adds nothing at all, not even the "+" of
    // its section, which is why the expected text runs straight from "+Up" to "-Down".
    markets.Headlines = {MakeHeadline("Up", false), MakeHeadline("", false), MakeHeadline("Down", true),
                         MakeHeadline("Flat", false)};
    Site& empty = collections.AddSite();
    // Added second but first after sorting, so the output follows the list order and not the order
    // of adding. Its time and link are empty, which leaves the two spaces in "[Arts  ]".
    empty.Name = "Arts";
    collections.SortSites();
  }
  // The guard is kept in a variable so that the data lock stays held while the document is built
  // from the list.
  const auto sites = collections.Sites();
  EXPECT_EQ(BuildDocument(style, *sites),
            "<doc>"
            "[Arts  ][/Arts]"
            "[Markets 5/6/2024 7:08:09 AM http://m.test/]+Up-Down+Flat[/Markets]"
            "</doc>");
}

TEST(BuildDocument, WithNoSitesIsHeadingThenClosing) {
  DocumentTemplate style;
  // The heading is expanded without a site, so "%t" vanishes here although it is a known
  // placeholder.
  style.section(DocumentTemplate::Heading) = "<html>%t";
  style.section(DocumentTemplate::SiteHeading) = "never";
  style.section(DocumentTemplate::Closing) = "</html>%";
  EXPECT_EQ(BuildDocument(style, ItemCollections::SiteList()), "<html></html>%");
}

TEST(BuildDocument, AllEmptySectionsGiveAnEmptyDocument) {
  ItemCollections::SiteList sites;
  sites.push_back(std::make_unique<Site>(MakeSite("A", "x", "y")));
  // One unread and one read headline, so that both headline sections are used while empty.
  sites.front()->Headlines = {MakeHeadline("h", false), MakeHeadline("g", true)};
  EXPECT_EQ(BuildDocument(DocumentTemplate(), sites), "");
}

TEST(BuildDocument, AfterMarkingNewsReadEveryHeadlineUsesOldHeadline) {
  ItemCollections collections;
  const DocumentTemplate& style = AddStyle(collections, "d");
  Site& site = collections.AddSite();
  site.Name = "S";
  site.Headlines = {MakeHeadline("a", false), MakeHeadline("b", true), MakeHeadline("c", false)};
  // The guard returned by Sites() is a temporary that lives to the end of the full expression, so
  // the lock covers the whole BuildDocument call.
  EXPECT_EQ(BuildDocument(style, *collections.Sites()), "<d>[S]+a-b+c[/S]</d>");
  // Changes the headlines in place. The same style then picks OldHeadline for "a" and "c" as well,
  // turning their "+" into "-".
  collections.MarkAllNewsRead();
  EXPECT_EQ(BuildDocument(style, *collections.Sites()), "<d>[S]-a-b-c[/S]</d>");
}

TEST(WriteDocument, ReplacesTheFileWithTheDocumentBytes) {
  ScratchFolder folder;
  ItemCollections collections;
  DocumentTemplate& style = AddStyle(collections, "p");
  // The length 5 must be given, because the zero byte in the middle would otherwise end the string
  // after "\r\n".
  style.section(DocumentTemplate::Heading) = std::string("\r\n\0\xFF\x80", 5);  // binary, no text translation
  Site& site = collections.AddSite();
  site.Name = "S";
  site.Headlines = {MakeHeadline("line\r\nbreak\n", false)};
  OutputFile& file = AddOutput(collections, folder.File("news.html"), &style);
  // If the old content were overwritten without being cut off, the tail of 'o' bytes would remain
  // and the comparison below would fail.
  WriteWholeFile(folder.File("news.html"), std::string(10000, 'o'));  // longer than the document

  EXPECT_EQ(WriteDocument(file, collections), DocumentWriteResult::Written);
  EXPECT_EQ(ReadWholeFile(folder.File("news.html")),
            std::string("\r\n\0\xFF\x80", 5) + "[S]+line\r\nbreak\n[/S]</p>");
}

TEST(WriteDocument, WithNoTemplatesTouchesNoFileAndKeepsTheStyle) {
  ScratchFolder folder;
  ItemCollections collections;
  // This template is not in the collection, whose template list stays empty. The pointer only
  // shows that the output file's style is left as it was.
  DocumentTemplate elsewhere;
  OutputFile& existing = AddOutput(collections, folder.File("old.html"), &elsewhere);
  existing.StyleIndex = 4;
  OutputFile& absent = AddOutput(collections, folder.File("absent.html"), nullptr);
  WriteWholeFile(folder.File("old.html"), "previous document");

  EXPECT_EQ(WriteDocument(existing, collections), DocumentWriteResult::NoTemplates);
  EXPECT_EQ(WriteDocument(absent, collections), DocumentWriteResult::NoTemplates);
  // The result counts documents written, so two output files without any template to use give 0.
  EXPECT_EQ(WriteAllDocuments(collections), 0u);
  EXPECT_EQ(ReadWholeFile(folder.File("old.html")), "previous document");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "absent.html"));
  EXPECT_EQ(existing.Style, &elsewhere);
  EXPECT_EQ(existing.StyleIndex, 4);
}

TEST(WriteDocument, ResolvesTheStyleBeforeWriting) {
  // Each case: templates "t0".."t(count-1)", the output file's style, its stored index;
  // then the index and style it has after writing and the document it wrote.
  struct Case {
    const char* label;
    int count;
    int style;  // -1: no style; otherwise the template at that position
    int removed;  // template removed before writing, or -1
    std::int32_t index;
    std::int32_t index_after;
    const char* style_after;
  };
  // The style pointer outranks the stored index: in the stale case the style is t1 and the index
  // 0, so the index becomes 1. Without a style the index is not consulted either: 2 is stored, yet
  // t0 is taken and the index becomes 0. Removing t0 of three moves t2 from position 2 to 1, and
  // the index follows it.
  const Case cases[] = {
      {"found keeps position", 3, 2, -1, 2, 2, "t2"},
      {"stale index is corrected", 3, 1, -1, 0, 1, "t1"},
      {"no style takes the first", 3, -1, -1, 2, 0, "t0"},
      {"removed style takes the first", 3, 1, 1, 1, 0, "t0"},
      {"removing an earlier template moves the index", 3, 2, 0, 2, 1, "t2"},
      {"removed first of two falls back to the other", 2, 0, 0, 0, 0, "t1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    ItemCollections collections;
    std::vector<DocumentTemplate*> styles;
    // The pointers are collected while templates are still being added, which relies on the
    // collection keeping each template at a fixed address.
    for (int i = 0; i < c.count; ++i) styles.push_back(&AddStyle(collections, "t" + std::to_string(i)));
    OutputFile& file = AddOutput(collections, folder.File("out.html"), c.style < 0 ? nullptr : styles[c.style]);
    file.StyleIndex = c.index;
    // The removal already adjusts the output file's style and index, so these cases cover
    // RemoveTemplate and WriteDocument together. The removed entry in styles is not used after
    // this.
    if (c.removed >= 0) collections.RemoveTemplate(styles[c.removed]);

    EXPECT_EQ(WriteDocument(file, collections), DocumentWriteResult::Written);
    EXPECT_EQ(file.StyleIndex, c.index_after);
    // Must stop the test on null, since the lines below read through the pointer.
    ASSERT_NE(file.Style, nullptr);
    EXPECT_EQ(file.Style, collections.Templates()[static_cast<std::size_t>(c.index_after)].get());
    EXPECT_EQ(file.Style->Name, c.style_after);
    // There are no sites, so the document is only heading and closing, for example "<t1></t1>".
    EXPECT_EQ(ReadWholeFile(folder.File("out.html")),
              std::string("<") + c.style_after + "></" + c.style_after + ">");
  }
}

TEST(WriteDocument, AfterRemovingTheOnlyTemplateNothingIsWritten) {
  ScratchFolder folder;
  ItemCollections collections;
  DocumentTemplate& only = AddStyle(collections, "only");
  OutputFile& file = AddOutput(collections, folder.File("news.html"), &only);
  ASSERT_EQ(WriteDocument(file, collections), DocumentWriteResult::Written);
  // Deleting the first result makes a wrongly written second document visible as a file that
  // reappears.
  std::filesystem::remove(folder.path() / "news.html");

  collections.RemoveTemplate(&only);
  // Removing a template clears the style of output files that use it, so they are not left
  // pointing at it.
  EXPECT_EQ(file.Style, nullptr);
  EXPECT_EQ(WriteDocument(file, collections), DocumentWriteResult::NoTemplates);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "news.html"));
}

TEST(WriteAllDocuments, TwoOutputFilesOnOnePathLeaveTheLaterOnesDocument) {
  ScratchFolder folder;
  ItemCollections collections;
  const DocumentTemplate& first = AddStyle(collections, "first");
  const DocumentTemplate& second = AddStyle(collections, "second");
  // The output file styled "second" comes first in the list, so the one styled "first" is written
  // last and its document remains. Both writes succeed, hence the count of 2.
  AddOutput(collections, folder.File("same.html"), &second);
  AddOutput(collections, folder.File("same.html"), &first);
  EXPECT_EQ(WriteAllDocuments(collections), 2u);
  EXPECT_EQ(ReadWholeFile(folder.File("same.html")), "<first></first>");
}

TEST(WriteAllDocuments, AFileThatCannotBeCreatedIsSkippedAndTheOthersAreWritten) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.path() / "a folder");
  ItemCollections collections;
  const DocumentTemplate& style = AddStyle(collections, "s");
  Site& site = collections.AddSite();
  site.Name = "One";
  AddOutput(collections, folder.File("before.html"), &style);
  // The parent folder does not exist, and writing must not create it. The check on "missing" below
  // confirms that.
  AddOutput(collections, folder.File("missing/news.html"), &style);
  // The path names an existing directory, which must neither be replaced nor stop the files after
  // it.
  AddOutput(collections, folder.File("a folder"), &style);
  AddOutput(collections, folder.File("after.html"), &style);

  EXPECT_EQ(WriteAllDocuments(collections), 2u);
  // Output files keep the order in which they were added, so positions 1 and 2 are the two that
  // cannot be created.
  EXPECT_EQ(WriteDocument(*collections.OutputFiles()[1], collections), DocumentWriteResult::CannotCreate);
  EXPECT_EQ(WriteDocument(*collections.OutputFiles()[2], collections), DocumentWriteResult::CannotCreate);
  EXPECT_EQ(ReadWholeFile(folder.File("before.html")), "<s>[One][/One]</s>");
  EXPECT_EQ(ReadWholeFile(folder.File("after.html")), "<s>[One][/One]</s>");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "a folder"));
}

TEST(WriteDocument, ARelativePathLandsInTheCurrentDirectory) {
  ScratchFolder folder;
  // Back where it was however this test ends: a later test must not run in a removed folder.
  struct BackToPrevious {
    const std::filesystem::path previous = std::filesystem::current_path();
    ~BackToPrevious() {
      // The overload with an error code does not throw, which matters in a destructor: an
      // exception escaping from it would end the program.
      std::error_code ignored;
      std::filesystem::current_path(previous, ignored);
    }
  };
  // The results are declared outside the block so that they can be checked once the previous
  // directory is restored. The files are then read through the scratch folder's own path.
  DocumentWriteResult result;
  DocumentWriteResult nested_result;
  {
    // Must be constructed before the directory changes, because it records the current one. It is
    // also destroyed before the scratch folder, so the process has left that folder by the time it
    // is cleaned up.
    const BackToPrevious back;
    std::filesystem::current_path(folder.path());
    ItemCollections collections;
    const DocumentTemplate& style = AddStyle(collections, "r");
    OutputFile& file = collections.AddOutputFile();  // the default "news.html"
    file.Style = &style;
    OutputFile& nested = AddOutput(collections, "sub/deeper.html", &style);
    std::filesystem::create_directory("sub");
    result = WriteDocument(file, collections);
    nested_result = WriteDocument(nested, collections);
  }

  EXPECT_EQ(result, DocumentWriteResult::Written);
  EXPECT_EQ(nested_result, DocumentWriteResult::Written);
  EXPECT_EQ(ReadWholeFile(folder.path() / "news.html"), "<r></r>");
  EXPECT_EQ(ReadWholeFile(folder.path() / "sub" / "deeper.html"), "<r></r>");
}

TEST(WriteDocument, WritesWhileAnotherProgramHasTheDocumentOpenForReading) {
  ScratchFolder folder;
  ItemCollections collections;
  const DocumentTemplate& style = AddStyle(collections, "open");
  OutputFile& file = AddOutput(collections, folder.File("news.html"), &style);
  WriteWholeFile(folder.File("news.html"), "old");
#ifdef _WIN32
  // The reader allows others to read and write but not to delete, so on Windows the document has
  // to be updated without deleting or renaming over the open file.
  const UniqueFileHandle reader(CreateFileA(file.File.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(reader);
#endif
  EXPECT_EQ(WriteDocument(file, collections), DocumentWriteResult::Written);
  EXPECT_EQ(ReadWholeFile(folder.File("news.html")), "<open></open>");
}

#ifdef _WIN32
TEST(WriteAllDocuments, ADocumentHeldWithoutReadSharingIsSkipped) {
  ScratchFolder folder;
  ItemCollections collections;
  const DocumentTemplate& style = AddStyle(collections, "h");
  AddOutput(collections, folder.File("held.html"), &style);
  AddOutput(collections, folder.File("free.html"), &style);
  WriteWholeFile(folder.File("held.html"), "held by another program");
  // A share mode of 0 refuses every other open of the file while this handle lives.
  UniqueFileHandle holder(CreateFileA(folder.File("held.html").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(holder);
  // The count is stored first, because the handle has to be released before the held file can be
  // read back.
  const std::size_t written = WriteAllDocuments(collections);
  holder.Reset();
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(ReadWholeFile(folder.File("held.html")), "held by another program");
  EXPECT_EQ(ReadWholeFile(folder.File("free.html")), "<h></h>");
}

TEST(DocumentFile, ADeviceIsNeverReplaced) {
  std::string why;
  // NUL is the Windows null device, which would accept any write. The exact reason checked below
  // shows that the refusal comes from the kind of file.
  EXPECT_EQ(ReplaceDocumentFile("NUL", "document", &why), DocumentFileResult::CannotCreate);
  EXPECT_EQ(why, "not a regular file");
}
#else
TEST(DocumentFile, OnlyARegularFileIsReplacedAndALinkStaysALink) {
  ScratchFolder folder;
  const std::string fifo = folder.File("fifo.html");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string why;
  // Opening the pipe for writing would wait for a reader for ever.
  EXPECT_EQ(ReplaceDocumentFile(fifo, "document", &why), DocumentFileResult::CannotCreate);
  EXPECT_EQ(why, "not a regular file");
  // Still a pipe, so it was not swapped for a regular file either.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  // Not every POSIX system has this device, so this part runs only where it exists.
  if (std::filesystem::exists("/dev/full")) {
    // Writing to this device fails as if the disk were full. CannotCreate instead of WriteFailed
    // shows that it is refused before anything is written.
    EXPECT_EQ(ReplaceDocumentFile("/dev/full", "document"), DocumentFileResult::CannotCreate);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  }

  std::filesystem::create_directory(folder.path() / "real");
  WriteWholeFile(folder.File("real/news.html"), "old");
  // A relative link target is resolved from the folder that holds the link, not from the current
  // directory. The second link points to the first, so two steps must be followed to reach the
  // document.
  std::filesystem::create_symlink("real/news.html", folder.path() / "link.html");
  std::filesystem::create_symlink("link.html", folder.path() / "link-to-link.html");
  for (const char* link : {"link.html", "link-to-link.html"}) {
    SCOPED_TRACE(link);
    // The link's own name serves as the content, so the second pass cannot succeed on bytes left
    // by the first.
    EXPECT_EQ(ReplaceDocumentFile(folder.File(link), link), DocumentFileResult::Written);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / link));
    EXPECT_EQ(ReadWholeFile(folder.File("real/news.html")), link);
  }
  // A link to a document not written yet makes it where the link points.
  std::filesystem::create_symlink("real/later.html", folder.path() / "later.html");
  EXPECT_EQ(ReplaceDocumentFile(folder.File("later.html"), "new"), DocumentFileResult::Written);
  EXPECT_EQ(ReadWholeFile(folder.File("real/later.html")), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "later.html"));
}

// A write that fails part-way, as on a full disk (here: past the file size limit).
TEST(DocumentFile, AShortWriteIsAFailureAndLeavesTheOldDocumentWhole) {
  ScratchFolder folder;
  const std::string path = folder.File("news.html");
  WriteWholeFile(path, "the old document");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  // Only the soft limit is lowered. The hard limit stays, so the soft one can be raised again
  // without special rights.
  limited.rlim_cur = 4096;
  // Exceeding the limit raises SIGXFSZ, which by default ends the process. When it is ignored, the
  // write reports an error that the code can return.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string why;
  const DocumentFileResult result = ReplaceDocumentFile(path, std::string(10000, 'x'), &why);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // The limit and the signal handler apply to the whole process, so both are put back before any
  // check can report or end the test.
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(result, DocumentFileResult::WriteFailed);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(ReadWholeFile(path), "the old document");
  // The old document must be the only entry. A partly written temporary file left in the folder
  // would show up here.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().filename(), "news.html") << "left behind";
  }
}
#endif

TEST(WriteAllDocuments, TellsWhichDocumentsCouldNotBeWrittenAndWhy) {
  ScratchFolder folder;
  ItemCollections collections;
  const DocumentTemplate& style = AddStyle(collections, "s");
  AddOutput(collections, folder.File("missing/news.html"), &style);
  AddOutput(collections, folder.File("fine.html"), &style);
  std::vector<DocumentFailure> failures;
  EXPECT_EQ(WriteAllDocuments(collections, &failures), 1u);
  // Must stop here if the size is wrong, since the lines below read the first entry.
  ASSERT_EQ(failures.size(), 1u);
  // The failure carries the path as stored in the output file. The reason is only required to be
  // non-empty.
  EXPECT_EQ(failures[0].File, folder.File("missing/news.html"));
  EXPECT_FALSE(failures[0].Reason.empty());
}

TEST(DocumentFile, AnEmptyDocumentEmptiesTheFile) {
  ScratchFolder folder;
  WriteWholeFile(folder.File("e.html"), "something");
  // An empty document is still a document: the call reports Written and the old content goes,
  // leaving a file of size 0.
  EXPECT_EQ(ReplaceDocumentFile(folder.File("e.html"), ""), DocumentFileResult::Written);
  EXPECT_EQ(ReadWholeFile(folder.File("e.html")), "");
  EXPECT_EQ(std::filesystem::file_size(folder.path() / "e.html"), 0u);
}
