/*
 * Pins the settings format byte by byte in both directions. The writer tests compare its output
 * with bytes put together by hand; the reader tests feed it such bytes, many of them odd or cut
 * short, and compare the text Describe makes of the loaded collections. Round trips over random
 * items then tie the two together. In the format a section number is followed by items, each
 * opened by a 4 and closed by a 0, and a further 0 closes the section. A field is a type byte, a
 * tag and a value, where type 0xFF means a string ended by a zero.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "persistence/settings_reader.h"
#include "persistence/settings_writer.h"
#include "persistence_fixtures.h"

using namespace persistence_test;

namespace {

// Reads into fresh collections and returns their text, so a failed comparison shows readable
// fields instead of raw bytes. What ReadItems returns is not looked at here; the health test
// further down checks it.
std::string Described(std::string_view bytes) {
  ItemCollections collections;
  ReadItems(bytes, collections);
  return Describe(collections);
}

// Each case is the file after its 8 header bytes, unless it says otherwise.
struct ReaderCase {
  const char* name;
  std::string bytes;
  std::string expected;
  // True when bytes already holds the first eight bytes, or is too short to have them; otherwise
  // the test puts Header() in front.
  bool whole_file = false;
};

// What Describe prints for the fields of a new site after its name. It has to follow Describe's
// wording and order exactly, as does every expected line built from it.
const std::string kDefaultSiteTail =
    " data=\"http://\" link=\"\" template=\"\" checked=\"\" headline_template=\"\" news=\"\" news_template=\"\"";

// The headlines come in Describe's form, one after another, such as "h" old unread; for a headline
// that is neither new nor read.
std::string SiteLine(const std::string& name, const std::string& headlines = "") {
  return "site \"" + name + "\"" + kDefaultSiteTail + " headlines=[" + headlines + "]\n";
}

// The same line for a site in which only the headline template differs from the default. It is
// spelled out because that field sits in the middle of kDefaultSiteTail.
std::string SiteWithHeadlineTemplate(const std::string& headline_template) {
  return "site \"New Site\" data=\"http://\" link=\"\" template=\"\" checked=\"\" headline_template=\"" +
         headline_template + "\" news=\"\" news_template=\"\" headlines=[]\n";
}

const std::string kDefaultOutput = "output \"New Output File\" file=\"news.html\" style_index=0\n";
const std::string kDefaultTemplate = "template \"New Document Template\" \"\" \"\" \"\" \"\" \"\" \"\"\n";

}  // namespace

TEST(SettingsWriter, WritesANewTemplateExactlyAsTheFormatShowsIt) {
  std::string out;
  // The list is built in a function called on the spot because it owns its items through
  // unique_ptr, which cannot be copied out of a braced list.
  WriteTemplatesSection(out, [] {
    ItemCollections::TemplateList list;
    list.push_back(std::make_unique<DocumentTemplate>());
    return list;
  }());
  std::string expected = Bytes({3, 4}) + StringField(0x14, "New Document Template");
  // Tags 0x15 to 0x1A are the six sections of the template. Empty strings are written too, each as
  // three bytes: 0xFF, the tag and the closing zero.
  for (int tag = 0x15; tag <= 0x1A; ++tag) expected += Bytes({0xFF, tag, 0});
  // The first zero ends the template, the second ends the section.
  expected += Bytes({0, 0});
  EXPECT_EQ(out, expected);
}

TEST(SettingsWriter, WritesANewOutputFileExactlyAsTheFormatShowsIt) {
  std::string out;
  WriteOutputFilesSection(out, [] {
    ItemCollections::OutputFileList list;
    list.push_back(std::make_unique<OutputFile>());
    return list;
  }());
  // The style index is a field of type 4, its size in bytes, under tag 0x20. Of the zeros after
  // the tag, four are the value and the last two end the item and the section.
  const std::string expected = Bytes({2, 4}) + StringField(0x1E, "New Output File") + StringField(0x1F, "news.html") +
                               Bytes({0x04, 0x20, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(out, expected);
}

TEST(SettingsWriter, EmptyCollectionsMakeTheFourteenByteFile) {
  ItemCollections collections;
  // Eight header bytes and three sections of two bytes each, a number and its closing zero, make
  // fourteen. An empty section is still written.
  EXPECT_EQ(WriteSettingsFile(collections), Header() + Bytes({1, 0, 2, 0, 3, 0}));
}

TEST(SettingsWriter, WritesEverySiteFieldInItsOrderWithHeadlinesAndNegativeStyleIndex) {
  ItemCollections collections;
  {
    // The block ends the life of what Sites() returned before the collections are used again.
    auto sites = collections.Sites();
    auto site = std::make_unique<Site>();
    site->Name = "N";
    site->DataUrl = "D";
    site->LinkUrl = "";
    site->Template = "T\r\n";
    site->LastChecked = "C";
    site->HeadlineTemplate = "H";
    // A byte above 0x7F, which must reach the file unchanged.
    site->News = "\xE9";
    site->InternalNewsTemplate = "I";
    site->Headlines = {{"a", true, false}, {"", false, true}};
    sites->push_back(std::move(site));
  }
  collections.AddOutputFile().StyleIndex = -2;
  // The tags do not run in numeric order: 10, 12, 13, 11, 18, 21, 14, 19, 20. Tag 14 opens the
  // list of headlines, where each has a 4, its text under 15, one flag byte each under 17 (new)
  // and 18 (read), and a closing 0. Tag 18 therefore means something else inside a headline than
  // in the site, where it is the time of the last check. The style index -2 is stored in two's
  // complement, low byte first: FE FF FF FF.
  const std::string expected =
      Header() + Bytes({1, 4}) + StringField(10, "N") + StringField(12, "D") + StringField(13, "") +
      StringField(11, "T\r\n") + StringField(18, "C") + StringField(21, "H") + Bytes({0xFF, 14}) +  //
      Bytes({4}) + StringField(15, "a") + Bytes({1, 17, 1, 1, 18, 0, 0}) +                          //
      Bytes({4}) + StringField(15, "") + Bytes({1, 17, 0, 1, 18, 1, 0}) + Bytes({0}) +              //
      StringField(19, "\xE9") + StringField(20, "I") + Bytes({0, 0}) +                              //
      Bytes({2, 4}) + StringField(30, "New Output File") + StringField(31, "news.html") +
      Bytes({4, 32, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0}) + Bytes({3, 0});
  EXPECT_EQ(WriteSettingsFile(collections), expected);
}

TEST(SettingsWriter, TheAddedFieldsFollowTheOriginalOnesWhenSetAndNeverInAnItemFile) {
  Site site;
  site.Name = "N";
  site.PageAddress = "http://p/";
  site.Charset = "koi8-r";
  // The fourth value is when the headline was seen. The first headline has one and gets the extra
  // field; the second has 0, which counts as not set and writes nothing.
  site.Headlines = {{"a", false, true, -2}, {"b", true, false, 0}};
  const std::string original = StringField(10, "N") + StringField(12, "http://") + StringField(13, "") +
                               StringField(11, "") + StringField(18, "") + StringField(21, "") + Bytes({0xFF, 14});
  // Left without its closing zero, so that the field for the time seen can be put before it;
  // second_headline includes its own.
  const std::string original_headlines = Bytes({4}) + StringField(15, "a") + Bytes({1, 17, 0, 1, 18, 1});
  const std::string second_headline = Bytes({4}) + StringField(15, "b") + Bytes({1, 17, 1, 1, 18, 0, 0});
  const std::string tail = StringField(19, "") + StringField(20, "");
  std::string out;
  WriteSiteRecord(out, site);
  EXPECT_EQ(out, original + original_headlines + Bytes({8, 40, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}) +
                     second_headline + Bytes({0}) + tail + StringField(40, "http://p/") + StringField(41, "koi8-r") +
                     Bytes({0}));
  out.clear();
  // The same site in the item file form: tag 40 in the headline and tags 40 and 41 in the site are
  // gone, and the rest is byte for byte the same.
  WriteSiteRecord(out, site, RecordForm::ItemFile);
  EXPECT_EQ(out, original + original_headlines + Bytes({0}) + second_headline + Bytes({0}) + tail + Bytes({0}));
}

TEST(SettingsWriter, PoliteFieldsFollowTheOriginalOnesAndOnlyWhenSet) {
  Site site;
  site.Name = "P";
  // Called at once, before any polite field is set, so it captures the record of a site without
  // them.
  const std::string original = [&] {
    std::string out;
    WriteSiteRecord(out, site);
    return out;
  }();
  site.Polite.Validators = {"\"v1\"", "Tue, 15 Nov 1994 12:45:26 GMT"};
  // Eight different bytes, so that a wrong byte order shows: the low byte 08 is written first and
  // 01 last.
  site.Polite.ValidatorsKey = 0x0102030405060708;
  site.Polite.AlwaysDownload = true;
  site.Polite.NotBefore = -2;
  std::string out;
  WriteSiteRecord(out, site);
  const std::string fields = StringField(60, "\"v1\"") + StringField(61, "Tue, 15 Nov 1994 12:45:26 GMT") +
                             Bytes({8, 62, 8, 7, 6, 5, 4, 3, 2, 1}) + Bytes({1, 63, 1}) +
                             Bytes({8, 64, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  // The new fields belong inside the record, so the old closing zero is cut off and put back after
  // them.
  EXPECT_EQ(out, original.substr(0, original.size() - 1) + fields + Bytes({0}));

  // Without validators the key says nothing and is left out.
  site.Polite = SitePoliteFields{};
  site.Polite.ValidatorsKey = 9;
  site.Polite.NotBefore = 1;
  out.clear();
  WriteSiteRecord(out, site);
  EXPECT_EQ(out, original.substr(0, original.size() - 1) + Bytes({8, 64, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(SettingsWriter, AStringIsWrittenUpToItsFirstZeroByte) {
  DocumentTemplate document_template;
  document_template.Name = std::string("ab\0cd", 5);
  std::string out;
  WriteTemplateRecord(out, document_template);
  EXPECT_EQ(out.substr(0, 5), Bytes({0xFF, 20, 'a', 'b', 0}));
  // Five bytes for the cut name, three for each of the six empty sections, and one to end the
  // item: 24 in all. Nothing of "cd" is left.
  EXPECT_EQ(out.size(), 5u + 6 * 3 + 1);
}

namespace {

// Gives exactly the room asked for, each time in a buffer of its own that ends there, so
// that a sanitizer sees a byte written past it.
class ExactRoomOutput : public SettingsOutput {
 public:
  // Everything committed so far, in order, for comparison with the output of the string writer.
  std::string bytes;

 private:
  // Each call frees the room given before, so bytes have to be committed before the next
  // reservation, and an older pointer must not be used after it.
  char* ReserveRoom(std::size_t size) override {
    room_ = std::make_unique<char[]>(size + 1);
    return room_.get();
  }
  // Takes only the bytes before end. A writer may reserve more than it needs and commit less.
  void CommitRoom(const char* end) override { bytes.append(room_.get(), static_cast<std::size_t>(end - room_.get())); }

  std::unique_ptr<char[]> room_;
};

}  // namespace

TEST(SettingsWriter, RecordByRecordIntoExactRoomGivesTheSameBytesAsTheWholeString) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    ItemCollections collections;
    FillRandom(collections, seed, 6, 5);
    // A headline of 3 MiB, to try a single very large string, with a zero byte near its end, so
    // that both outputs also have to stop at the same place and drop "cut".
    collections.AddSite().Headlines = {{std::string(3 << 20, 'x') + std::string(1, '\0') + "cut", true, false}};
    std::string whole;
    WriteAllSections(whole, collections);
    ExactRoomOutput pieces;
    WriteAllSections(pieces, collections);
    EXPECT_EQ(pieces.bytes, whole);
  }
}

TEST(SettingsWriterDeathTest, ACommitPastTheRoomReservedEndsTheProcess) {
  // The threadsafe style runs the test program anew for the death, instead of going on in a forked
  // copy of a process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ExactRoomOutput output;
        char* room = output.Reserve(4);
        output.Commit(room + 5);
      },
      "");
}

// The cases rest on one skipping rule. An unknown field of type 0xFF runs to its zero byte, a type
// from 1 to 0x7F gives the number of value bytes to pass over, and types 0x80 to 0xFE have no
// value at all. A known tag counts only with its own type, so {4, 64, ...} in a site is skipped as
// four bytes although tag 64 with type 8 has a meaning. Elsewhere stray bytes are passed over
// until a section number or a 4 comes.
TEST(SettingsReader, DecodesEachCaseAsTheTolerantReaderDoes) {
  // Section 1 and the marker of its first item. By itself it already yields one default site,
  // because the item exists from its marker on.
  const std::string site = Bytes({1, 4});
  // A file may stop anywhere. A cut style index keeps the bytes that came as its low bytes: 34 12
  // reads as 0x1234, or 4660. After a full FF FF FF 00 a lone 01 replaces just the lowest byte,
  // giving 0x00FFFF01, or 16776961. The time a headline was seen behaves alike, so 10 27 gives
  // 10000, but a cut polite value is dropped whole. With all eight bytes 01 02 00 00 00 00 00 80
  // the sign bit is set, hence the large negative number.
  const ReaderCase cases[] = {
      {"an empty file yields nothing", "", "", true},
      {"a file shorter than the header yields nothing", Bytes({'T', 'V', 'O', 0, 1, 4, 0}), "", true},
      {"the fourteen-byte file gives three empty collections", Bytes({1, 0, 2, 0, 3, 0}), ""},
      {"the header is not examined", Bytes({1, 2, 3, 4, 0xFF, 0, 9, 9}) + site + StringField(10, "x"), SiteLine("x"),
       true},
      {"a site with only its name keeps the other defaults", site + StringField(10, "Only") + Bytes({0, 0}),
       SiteLine("Only")},
      {"an item marker then the end gives a default item", site, SiteLine("New Site")},
      {"tag 17 with two strings sets the headline template to the first",
       site + Bytes({0xFF, 17, 4}) + "first" + Bytes({0, 4}) + "second" + Bytes({0, 0, 0, 0}),
       SiteWithHeadlineTemplate("first")},
      {"tag 21 after tag 17 wins",
       site + Bytes({0xFF, 17, 4}) + "old" + Bytes({0, 0}) + StringField(21, "new") + Bytes({0, 0}),
       SiteWithHeadlineTemplate("new")},
      {"tag 17 after tag 21 wins", site + StringField(21, "new") + Bytes({0xFF, 17, 4}) + "old" + Bytes({0, 0, 0, 0}),
       SiteWithHeadlineTemplate("old")},
      {"an empty tag 17 list leaves the headline template",
       site + StringField(21, "kept") + Bytes({0xFF, 17, 9, 0, 0, 0}), SiteWithHeadlineTemplate("kept")},
      {"type 1 with tag 17 in a site skips one byte, not a list",
       site + Bytes({1, 17, 4}) + StringField(10, "A") + Bytes({0, 0}), SiteLine("A")},
      {"a headline field of type 1 and tag 99 skips exactly one byte",
       site + Bytes({0xFF, 14, 4, 1, 99, 1, 1, 18, 1, 0, 0, 0, 0}), SiteLine("New Site", "\"\" old read;")},
      {"a headline without tags 17 and 18 is neither new nor read",
       site + Bytes({0xFF, 14, 4}) + StringField(15, "h") + Bytes({0, 0, 0, 0}),
       SiteLine("New Site", "\"h\" old unread;")},
      {"a flag byte other than 0 and 1 counts as set", site + Bytes({0xFF, 14, 4, 1, 17, 2, 0, 0, 0, 0}),
       SiteLine("New Site", "\"\" new unread;")},
      {"headline flags with another type are skipped by size",
       site + Bytes({0xFF, 14, 4, 4, 17, 1, 1, 1, 1, 2, 18, 1, 1, 0, 0, 0, 0}),
       SiteLine("New Site", "\"\" old unread;")},
      {"an unknown string tag is skipped to its zero byte",
       site + StringField(99, "skip") + StringField(10, "B") + Bytes({0, 0}), SiteLine("B")},
      {"a repeated string field keeps the last value",
       site + StringField(10, "one") + StringField(10, "two") + Bytes({0, 0}), SiteLine("two")},
      {"a second headlines field adds to the first",
       site + Bytes({0xFF, 14, 4}) + StringField(15, "a") + Bytes({0, 0, 0xFF, 14, 4}) + StringField(15, "b") +
           Bytes({0, 0, 0, 0}),
       SiteLine("New Site", "\"a\" old unread;\"b\" old unread;")},
      {"bytes between headlines are passed over", site + Bytes({0xFF, 14, 7, 4, 0, 9, 9, 4, 0, 0, 0, 0}),
       SiteLine("New Site", "\"\" old unread;\"\" old unread;")},
      {"a field of type 2 skips two bytes in a site",
       site + Bytes({2, 10, 0xFF, 10}) + StringField(10, "C") + Bytes({0, 0}), SiteLine("C")},
      {"a field of type 2 skips two bytes in a headline",
       site + Bytes({0xFF, 14, 4, 2, 15, 1, 18, 1, 18, 1, 0, 0, 0, 0}), SiteLine("New Site", "\"\" old read;")},
      {"a field of type 2 skips two bytes in an output file",
       Bytes({2, 4, 2, 30, 0xFF, 30}) + StringField(30, "O") + Bytes({0, 0}),
       "output \"O\" file=\"news.html\" style_index=0\n"},
      {"a field of type 2 skips two bytes in a template",
       Bytes({3, 4, 2, 20, 0xFF, 20}) + StringField(20, "T") + Bytes({0, 0}),
       "template \"T\" \"\" \"\" \"\" \"\" \"\" \"\"\n"},
      {"type bytes 0x80 to 0xFE skip nothing after the tag",
       site + Bytes({0x80, 10, 0xFE, 10}) + StringField(10, "D") + Bytes({0, 0}), SiteLine("D")},
      {"a negative type in a headline skips nothing", site + Bytes({0xFF, 14, 4, 0x90, 17, 1, 17, 1, 0, 0, 0, 0}),
       SiteLine("New Site", "\"\" new unread;")},
      {"an unknown tag of type 4 in an output file skips exactly four bytes",
       Bytes({2, 4, 4, 33, 0xFF, 30, 'x', 0}) + StringField(30, "E") + Bytes({4, 32, 7, 0, 0, 0, 0, 0}),
       "output \"E\" file=\"news.html\" style_index=7\n"},
      {"the style index is a signed little-endian value", Bytes({2, 4, 4, 32, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0}),
       "output \"New Output File\" file=\"news.html\" style_index=-2\n"},
      {"type 4 with tag 32 in a template is skipped",
       Bytes({3, 4, 4, 32, 1, 2, 3, 4}) + StringField(20, "S") + Bytes({0, 0}),
       "template \"S\" \"\" \"\" \"\" \"\" \"\" \"\"\n"},
      {"template sections by tags 21 to 26, tag 27 unknown",
       Bytes({3, 4}) + StringField(26, "6") + StringField(21, "1") + StringField(27, "x") + StringField(23, "3") +
           StringField(22, "2") + StringField(25, "5") + StringField(24, "4") + Bytes({0, 0}),
       "template \"New Document Template\" \"1\" \"2\" \"3\" \"4\" \"5\" \"6\"\n"},
      {"bytes between items and between sections are passed over",
       Bytes({0, 4, 9, 1, 7, 4, 0, 8, 0, 0xFF, 2, 5, 4, 0, 0}), SiteLine("New Site") + kDefaultOutput},
      {"further sections append more items",
       Bytes({1, 4, 0, 0, 2, 0, 3, 4, 0, 0, 1, 4}) + StringField(10, "Z") + Bytes({0, 0, 3, 4, 0, 0}),
       SiteLine("New Site") + SiteLine("Z") + kDefaultTemplate + kDefaultTemplate},
      {"an empty string reads back as empty", site + StringField(12, "") + Bytes({0, 0}),
       "site \"New Site\" data=\"\" link=\"\" template=\"\" checked=\"\" headline_template=\"\" news=\"\" "
       "news_template=\"\" headlines=[]\n"},
      {"a cut in the middle of the headlines keeps what was read",
       site + StringField(10, "Cut") + Bytes({0xFF, 14, 4}) + StringField(15, "one") +
           Bytes({1, 17, 1, 0, 4, 0xFF, 15}) + "tw",
       SiteLine("Cut", "\"one\" new unread;\"tw\" old unread;")},
      {"a cut string keeps the bytes that were read", site + Bytes({0xFF, 10}) + "Par", SiteLine("Par")},
      {"a cut after a type byte ends the read", site + StringField(10, "A") + Bytes({0xFF}), SiteLine("A")},
      {"a cut inside a skipped value ends the read", site + StringField(10, "A") + Bytes({9, 1, 2}), SiteLine("A")},
      {"a cut inside the style index keeps the bytes read as its low bytes", Bytes({2, 4, 4, 32, 0x34, 0x12}),
       "output \"New Output File\" file=\"news.html\" style_index=4660\n"},
      {"a cut style index after a full one replaces only its low bytes",
       Bytes({2, 4, 4, 32, 0xFF, 0xFF, 0xFF, 0x00, 4, 32, 0x01}),
       "output \"New Output File\" file=\"news.html\" style_index=16776961\n"},
      {"a cut inside a tag 17 list keeps the first string's bytes", site + Bytes({0xFF, 17, 4}) + "hal",
       SiteWithHeadlineTemplate("hal")},
      {"tags 40 and 41 are the page's address and the site's charset",
       site + StringField(41, "gbk") + StringField(40, "http://a/") + Bytes({0, 0}),
       "site \"New Site\"" + kDefaultSiteTail + " page_address=\"http://a/\" charset=\"gbk\" headlines=[]\n"},
      {"when a headline was seen is eight bytes under tag 40",
       site + Bytes({0xFF, 14, 4, 8, 40, 1, 2, 0, 0, 0, 0, 0, 0x80, 1, 18, 1, 0, 0, 0, 0}),
       SiteLine("New Site", "\"\" old read seen=-9223372036854775295;")},
      {"tag 40 of another size in a headline is skipped by its size",
       site + Bytes({0xFF, 14, 4, 4, 40, 1, 2, 3, 4, 1, 18, 1, 0, 0, 0, 0}), SiteLine("New Site", "\"\" old read;")},
      {"a cut inside when it was seen keeps the bytes read as its low bytes",
       site + Bytes({0xFF, 14, 4, 8, 40, 0x10, 0x27}), SiteLine("New Site", "\"\" old unread seen=10000;")},
      {"polite fields are read by their tags",
       site + StringField(61, "L") + StringField(60, "E") + Bytes({8, 62, 1, 0, 0, 0, 0, 0, 0, 0}) +
           Bytes({1, 63, 2, 8, 64, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}),
       SiteLine("New Site").substr(0, SiteLine("New Site").size() - 1) +
           " etag=\"E\" last_modified=\"L\" key=1 always_download not_before=-1\n"},
      {"a polite field of another size is skipped by its size",
       site + Bytes({4, 64, 1, 1, 1, 1, 2, 63, 1, 1}) + StringField(10, "S") + Bytes({0, 0}), SiteLine("S")},
      {"a polite value cut by the end of the file is passed over", site + Bytes({8, 64, 1, 2, 3}),
       SiteLine("New Site")},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The first eight bytes are skipped without being looked at, so for most cases the header only
    // has to be there.
    EXPECT_EQ(Described(c.whole_file ? c.bytes : Header() + c.bytes), c.expected);
  }
}

// Compares twice: the descriptions show that no field was lost or changed, and the second write
// shows that the bytes are stable. The random strings hold no zero bytes, which would be cut on
// writing and could not come back.
TEST(SettingsReader, WhatItWroteReadsBackUnchanged) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    ItemCollections original;
    FillRandom(original, seed, 6, 5);
    const std::string bytes = WriteSettingsFile(original);
    ItemCollections loaded;
    ReadItems(bytes, loaded);
    EXPECT_EQ(Describe(loaded), Describe(original));
    EXPECT_EQ(WriteSettingsFile(loaded), bytes);
  }
}

TEST(SettingsReader, AppendsToWhatTheCollectionsHold) {
  ItemCollections collections;
  collections.AddTemplate().Name = "existing";
  // The item that was there stays first and the one read follows it, so a caller who wants only
  // the file's items has to start with empty collections.
  ReadItems(Header() + Bytes({3, 4}) + StringField(20, "read") + Bytes({0, 0}), collections);
  ASSERT_EQ(collections.Templates().size(), 2u);
  EXPECT_EQ(collections.Templates()[0]->Name, "existing");
  EXPECT_EQ(collections.Templates()[1]->Name, "read");
}

// Cuts one file at each length from nothing to whole. A longer prefix may never give fewer items
// than a shorter one, and the whole file must give all of them. Only the number of items is
// compared, not their fields, which may be half read at a cut.
TEST(SettingsReader, EveryPrefixOfAFileReadsWithoutLosingWhatCameBefore) {
  ItemCollections original;
  FillRandom(original, 77, 3, 3);
  const std::string bytes = WriteSettingsFile(original);
  std::size_t last_items = 0;
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    ItemCollections loaded;
    ReadItems(std::string_view(bytes).substr(0, length), loaded);
    const std::size_t items = loaded.Sites()->size() + loaded.OutputFiles().size() + loaded.Templates().size();
    EXPECT_GE(items, last_items) << "length " << length;
    // Each length becomes the measure for the next, so after the loop this holds the count for the
    // complete file.
    last_items = items;
  }
  EXPECT_EQ(last_items, original.Sites()->size() + original.OutputFiles().size() + original.Templates().size());
}

namespace {

// How a reader that knows none of a record's fields walks it: a string to its zero, a
// value by its size, damage for a list or a negative size. True when that walk ends
// exactly at the record's end byte, the last byte of |record|.
bool AReaderWithoutTheTagsSkipsEveryField(std::string_view record) {
  std::size_t at = 0;
  while (at < record.size()) {
    const auto type = static_cast<unsigned char>(record[at]);
    // A zero where a type should be ends the record. It counts only as the last byte; anything
    // after it means the walk went wrong earlier.
    if (type == 0) return at + 1 == record.size();
    // A type byte without a tag after it is a cut record.
    if (at + 1 >= record.size()) return false;
    at += 2;
    if (type == 0xFF) {
      const std::size_t zero = record.find('\0', at);
      // A 4 right after the tag is an item marker, so the field is a list, whose end cannot be
      // found by looking for a zero. The added fields therefore have to avoid lists.
      if (zero == std::string_view::npos || (at < record.size() && record[at] == 4)) return false;  // a list
      at = zero + 1;
    } else if (type < 0x80) {
      // The type is also the size: a field of type 8 moves on by two bytes for type and tag and
      // then by eight. A size that leads beyond the record ends the loop, and the function returns
      // false.
      at += type;
    } else {
      return false;
    }
  }
  return false;
}

}  // namespace

TEST(SettingsWriter, ASitesHealthFollowsItsFieldsInFieldsThatAReaderWithoutThemSkips) {
  Site site;
  site.Name = "N";
  // Three checks with different outcomes. Tag 50 keeps them as text, one line each with time,
  // outcome, two counts and detail; an empty detail still leaves the blank before it. Tag 51 holds
  // the time of the last good check, the second one, and tag 53 the streak, here 1.
  site.Health.Record({1700000000, CheckOutcome::Failed, "HTTP 503", 0, 0});
  site.Health.Record({1700000600, CheckOutcome::Ok, "", 3, 1});
  site.Health.Record({1700001200, CheckOutcome::Empty, "the template matched nothing", 0, 0});
  std::string record;
  WriteSiteRecord(record, site);

  // The same site without any checks. Its record, less the closing zero, is what the health fields
  // are appended to. It is also searched for the raw byte 50, which is the character '2', so a
  // default text with a 2 in it would fail that search.
  Site bare;
  bare.Name = "N";
  std::string bare_record;
  WriteSiteRecord(bare_record, bare);
  const std::string health_fields =
      StringField(
          50,
          "1700000000 failed 0 0 HTTP 503\n1700000600 ok 3 1 \n1700001200 empty 0 0 the template matched nothing\n") +
      Bytes({8, 51}) + "\x58\xF3\x53\x65" + Bytes({0, 0, 0, 0}) +  // 1700000600
      Bytes({8, 52}) + "\xB0\xF5\x53\x65" + Bytes({0, 0, 0, 0}) +  // 1700001200
      Bytes({4, 53, 1, 0, 0, 0});
  EXPECT_EQ(record, bare_record.substr(0, bare_record.size() - 1) + health_fields + Bytes({0}));
  EXPECT_TRUE(AReaderWithoutTheTagsSkipsEveryField(health_fields + Bytes({0})));

  // A site that was never checked keeps the bytes it always had.
  EXPECT_EQ(bare_record.find(static_cast<char>(50)), std::string::npos);

  // WriteSiteRecord gives neither the section number nor the item marker, so both are put in front
  // here, with a zero behind to close the section.
  ItemCollections loaded;
  ReadItems(Header() + Bytes({1, 4}) + record + Bytes({0}), loaded);
  ASSERT_EQ(loaded.Sites()->size(), 1u);
  EXPECT_EQ((*loaded.Sites())[0]->Health, site.Health);
}

// First, tag 51 with four bytes and tag 53 with two are passed over by size; the file is still
// whole, so ReadItems returns true and the health stays empty.
TEST(SettingsReader, HealthFieldsOfAnotherSizeAreSkippedAndAHalfValueAtTheEndIsLeft) {
  const std::string start = Header() + Bytes({1, 4}) + StringField(10, "N");
  ItemCollections other_size;
  EXPECT_TRUE(ReadItems(start + Bytes({4, 51, 9, 9, 9, 9, 2, 53, 1, 1, 0, 0}), other_size));
  EXPECT_TRUE((*other_size.Sites())[0]->Health.Empty());

  // Here tag 53 is complete and gives a streak of 5, but the file ends after three of the eight
  // bytes of tag 51. ReadItems returns false and LastOk stays 0. Unlike a cut style index, the
  // three bytes are not taken as a value, since they would make a false time.
  ItemCollections cut;
  EXPECT_FALSE(ReadItems(start + Bytes({4, 53, 5, 0, 0, 0, 8, 51, 1, 2, 3}), cut));
  const SiteHealth& health = (*cut.Sites())[0]->Health;
  EXPECT_EQ(health.Streak, 5);
  EXPECT_EQ(health.LastOk, 0);
}
