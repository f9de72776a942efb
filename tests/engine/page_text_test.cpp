/*
 * Checks how downloaded bytes become page text, and how sites saved before pages were converted
 * behave on their next check. DecodePage gets a body with three inputs that steer it: the header's
 * content type, the site's charset and the legacy flag. TemplatesInLegacyCodePage gets a page,
 * headline and news template. The last test takes the whole path: ReadItems loads hand-built
 * settings bytes, a copy of each site runs against a local scripted server, and UpdateCheckedSite
 * brings the result back to the stored site.
 */
#include "engine/page_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/item_collections.h"
#include "engine/site.h"
#include "persistence/settings_reader.h"
#include "tests/support/scripted_http_server.h"

using namespace std::string_literals;

namespace {

TEST(DecodePage, ConvertsToUtf8AndDropsZeroBytesAfterwards) {
  const struct {
    const char* name;
    // A std::string, since several bodies hold zero bytes: the s suffix on those literals keeps
    // the length that a const char* would lose at the first zero.
    std::string body;
    const char* content_type;
    const char* site_charset;
    bool legacy;
    std::string text;
    const char* encoding;
    // True for pages that were UTF-8 already, and false just for the legacy row, which reports
    // windows-1251 as its encoding yet keeps the page's own bytes.
    bool converted;
  } cases[] = {
      {"UTF-8 passes byte for byte, even a stray byte", "<meta charset=utf-8>caf\xC3\xA9 \xFF", "", "", false,
       "<meta charset=utf-8>caf\xC3\xA9 \xFF", "utf-8", true},
      {"zero bytes go in UTF-8 as before", "a\0b\0"s, "", "", false, "ab", "utf-8", true},
      {"the header's charset", "\xCF\xF0\xE8\xE2\xE5\xF2", "text/html; charset=windows-1251", "", false,
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "windows-1251", true},
      {"the site's charset beats a lying header", "\xF0\xD2\xC9\xD7\xC5\xD4", "text/html; charset=utf-8", "koi8-r",
       false, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "koi8-r", true},
      // UTF-16 is half zero bytes: they go only once the page is decoded, and U+0000 with them.
      {"UTF-16 with its mark", "\xFF\xFEh\0i\0\0\0!\0"s, "", "", false, "hi!", "utf-16le", true},
      {"legacy templates: as downloaded", "\xCF\xF0\0\xE8"s, "text/html; charset=windows-1251", "", true,
       "\xCF\xF0\xE8", "windows-1251", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PageText page = DecodePage(c.body, c.content_type, c.site_charset, c.legacy);
    EXPECT_EQ(page.Text, c.text);
    // The next line dereferences the pointer, so a null one must end the test here.
    ASSERT_NE(page.Charset.encoding, nullptr);
    EXPECT_EQ(page.Charset.encoding->name, c.encoding);
    EXPECT_EQ(page.Converted, c.converted);
  }
}

// One template that is not valid UTF-8 is enough, in whichever of the three places it stands. E2
// 80 94 is a complete sequence and passes; CD followed by %, and E9 or C3 at the end of the text,
// are lead bytes without their continuation.
TEST(TemplatesInLegacyCodePage, AnyTemplateThatIsNotUtf8) {
  EXPECT_FALSE(TemplatesInLegacyCodePage("<li>%i</li>", "%n1% \xE2\x80\x94", ""));
  EXPECT_TRUE(TemplatesInLegacyCodePage("<li>\xCD%i", "", ""));
  EXPECT_TRUE(TemplatesInLegacyCodePage("", "\xE9", ""));
  EXPECT_TRUE(TemplatesInLegacyCodePage("", "", "News: \xC3"));
}

// A settings file written before pages were converted: two sites, a tagged string field
// each, the headlines as bytes of the pages' own code page.
std::string Field(unsigned char tag, const std::string& text) { return "\xFF"s + static_cast<char>(tag) + text + '\0'; }

// Builds one site record: byte 04, the tagged strings, then the headline list that FF 0E opens.
// Field ends its text with a zero byte, so no text passed in may hold one.
std::string OldSite(const std::string& name, const std::string& url, const std::string& page_template,
                    const std::vector<Headline>& headlines) {
  std::string out = "\x04"s + Field(10, name) + Field(12, url) + Field(13, "") + Field(11, page_template) +
                    Field(18, "1/2/2003 4:05:06 AM") + Field(21, "%n1%") + "\xFF\x0E";
  // Each headline is a record of its own: 04, its text under tag 15, two flag bytes of 0 or 1
  // behind their own prefixes, and a closing zero.
  for (const Headline& headline : headlines) {
    out += "\x04"s + Field(15, headline.Text) + "\x01\x11"s + static_cast<char>(headline.IsNew) + "\x01\x12"s +
           static_cast<char>(headline.IsRead) + '\0';
  }
  // The first zero closes the headline list, also when it is empty; the last one closes the site.
  return out + '\0' + Field(19, "old news") + Field(20, "%n1%") + '\0';
}

TEST(PageText, SitesOfAnOlderSettingsFileKeepTheirReadMarksAndNothingBecomesNew) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  // "Новости дня", "Погода", "Спорт" in windows-1251, as the page and the old file hold them.
  const std::string news = "\xCD\xEE\xE2\xEE\xF1\xF2\xE8 \xE4\xED\xFF", weather = "\xCF\xEE\xE3\xEE\xE4\xE0",
                    sport = "\xD1\xEF\xEE\xF0\xF2";
  const std::string page = "<li>" + news + "</li><li>" + weather + "</li><li>" + sport + "</li>";
  const auto served = [&](const std::string& type) {
    return HttpScript()
        .Head(200, "OK", {{"Content-Type", type}, {"Content-Length", std::to_string(page.size())}})
        .Send(page);
  };
  server.Serve("/ru", served("text/html; charset=windows-1251"));
  server.Serve("/legacy", served("text/html; charset=windows-1251"));
  // The header holds zero bytes, so it needs the s suffix: as a plain literal it would end after
  // TVO.
  const std::string file = "TVO\0\x01\0\0\0\x01"s +
                           OldSite("Converted", server.Url("/ru"), "<li>%i</li><li>%i</li><li>%i</li>",
                                   {{news, false, true}, {weather, false, false}, {sport, false, true}}) +
                           // Its template ends in "Спорт": typed in the legacy code page.
                           OldSite("Legacy", server.Url("/legacy"), "<li>%i</li><li>%i</li><li>" + sport,
                                   {{news, false, true}, {weather, true, false}}) +
                           "\0\x02\0\x03\0"s;
  ItemCollections collections;
  ASSERT_TRUE(ReadItems(file, collections));
  // Plain pointers into collections, which keeps ownership. They are read again after the updates
  // to see what reached the stored sites.
  std::vector<Site*> sites;
  for (const auto& site : *collections.Sites()) sites.push_back(site.get());
  ASSERT_EQ(sites.size(), 2u);

  for (Site* site : sites) {
    // The check runs on a copy, which has an Id of its own; Origin carries the stored site's Id so
    // that UpdateCheckedSite can find where the result belongs.
    Site job(*site);
    job.Origin = site->Id;
    job.Run();
    // A failed fetch would leave the old headlines standing, and the comparisons below would then
    // say nothing about conversion.
    ASSERT_EQ(job.Report.Fetch.Result, FetchReport::Outcome::Complete);
    collections.UpdateCheckedSite(job);
  }

  const Site& converted = *sites[0];
  // The same three stories as UTF-8. The file held them as windows-1251 bytes, so comparing those
  // bytes with the decoded page would find no match and mark all three new.
  const std::vector<Headline> in_utf8 = {
      {"\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xD0\xB4\xD0\xBD\xD1\x8F", false, true},
      {"\xD0\x9F\xD0\xBE\xD0\xB3\xD0\xBE\xD0\xB4\xD0\xB0", false, false},
      {"\xD0\xA1\xD0\xBF\xD0\xBE\xD1\x80\xD1\x82", false, true}};
  EXPECT_EQ(converted.Headlines, in_utf8) << "read marks kept, nothing new, the text now UTF-8";
  EXPECT_EQ(converted.News, in_utf8[0].Text);

  const Site& legacy = *sites[1];
  // The template has two %i before its literal ending, hence two headlines. The second was stored
  // as new and loses that mark, since the page showed it before.
  const std::vector<Headline> as_before = {{news, false, true}, {weather, false, false}};
  EXPECT_EQ(legacy.Headlines, as_before) << "the legacy site matched the page as downloaded";
  EXPECT_EQ(legacy.News, news);
}

}  // namespace
