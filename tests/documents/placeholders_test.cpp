/*
 * Checks how placeholders in a section of text turn into values of a site, a headline and the
 * clock, and how story addresses, headline ids and escaped forms are derived. Most tests start
 * from a fresh DailyNews site, change the one field they care about and compare whole strings.
 * Expand passes a fixed time to ExpandPlaceholders, and the Utc fixture sets the time zone before
 * each test that writes dates, so the expected dates hold on any machine.
 */
#include "documents/placeholders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "documents/document_writer.h"
#include "documents/value_forms.h"
#include "engine/headline.h"
#include "engine/site.h"

namespace {

// Dates are written in local time: the tests fix it at UTC.
class Utc : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    _putenv_s("TZ", "UTC0");
    _tzset();
#else
    setenv("TZ", "UTC0", 1);
    // Makes the C library take up the new TZ value; localtime_r, for one, need not look at the
    // variable again by itself.
    tzset();
#endif
  }
};

constexpr std::time_t kNow = 1798214873;  // Fri, 25 Dec 2026 16:07:53 UTC

// A null |site| or |headline| stands for text outside a site's or headline's section, where their
// values come out empty.
std::string Expand(std::string_view section, const Site* site, const Headline* headline) {
  std::string out;
  ExpandPlaceholders(out, section, site, headline, kNow);
  return out;
}

// The name holds <, >, & and quotes, so each form has something to escape. DataUrl lies in /world/
// and LinkUrl at the root, so a result shows which of the two it came from.
Site DailyNews() {
  Site site;
  site.Name = "Daily <News> & \"Co\"";
  site.DataUrl = "http://news.example/world/index.html";
  site.LinkUrl = "http://news.example/";
  site.LastChecked = "12/24/2026 12:05:09 AM";
  return site;
}

using Placeholders = Utc;

TEST_F(Placeholders, BracedNamesGiveEachValueAndFormsEscapeIt) {
  const Site site = DailyNews();
  // IsNew and IsRead are both false here, and %{new} still gives "1"; the read headline in the
  // next test gives an empty value. The address is unescaped, then resolved: ../story?id=1&amp;p=2
  // against /world/index.html becomes /story?id=1&p=2.
  Headline headline{"<a href=\"../story?id=1&amp;p=2\">Fish &amp; <b>chips</b></a>", false, false, kNow - 3600};
  const struct {
    const char* section;
    const char* expected;
  } cases[] = {
      {"%{site}|%{link}|%{checked}", "Daily <News> & \"Co\"|http://news.example/|12/24/2026 12:05:09 AM"},
      {"%{site:html}", "Daily &lt;News&gt; &amp; &quot;Co&quot;"},
      {"%{site:url}", "Daily%20%3CNews%3E%20%26%20%22Co%22"},
      {"%{site:json}", "Daily <News> & \\\"Co\\\""},
      {"%{headline}", "<a href=\"../story?id=1&amp;p=2\">Fish &amp; <b>chips</b></a>"},
      {"%{title}", "Fish & chips"},
      {"%{title:xml}", "Fish &amp; chips"},
      {"%{url}", "http://news.example/story?id=1&p=2"},
      {"%{url:xml}", "http://news.example/story?id=1&amp;p=2"},
      {"%{new}", "1"},
      {"%{seen}|%{seen:rfc822}|%{seen:iso8601}",
       "12/25/2026 3:07:53 PM|Fri, 25 Dec 2026 15:07:53 +0000|2026-12-25T15:07:53+00:00"},
      // 12:xx AM is the hour after midnight.
      {"%{checked:iso8601}", "2026-12-24T00:05:09+00:00"},
      {"%{now}|%{now:rfc822}", "12/25/2026 4:07:53 PM|Fri, 25 Dec 2026 16:07:53 +0000"},
      // What this program does not know stays as written.
      {"%{nope} %{title:bogus} %{title:rfc822} %{title %{} %{",
       "%{nope} %{title:bogus} %{title:rfc822} %{title %{} %{"},
      {"%%{title} %{title}%", "%%{title} Fish & chips%"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.section, &site, &headline), c.expected) << c.section;
}

TEST_F(Placeholders, ValuesOutsideTheirSectionsAreEmptyAndDatesFallBack) {
  Site site = DailyNews();
  site.LastChecked.clear();
  const Headline unknown{"<a>x</a>", false, true, 0};
  // %{now} needs neither a site nor a headline, so it is the one value left when both are null.
  EXPECT_EQ(Expand("[%{site}%{title}%{url}%{id}%{new}%{seen}]%{now:iso8601}", nullptr, nullptr),
            "[]2026-12-25T16:07:53+00:00");
  // A headline seen before this program kept it takes Last Checked, and with none, now.
  EXPECT_EQ(Expand("%{seen:rfc822}|%{new}", &site, &unknown), "Fri, 25 Dec 2026 16:07:53 +0000|");
  // With a stamp to fall back on, a first-seen time of 0 now gives 1:02:03 PM, written as
  // 13:02:03, instead of kNow.
  site.LastChecked = "1/2/2026 1:02:03 PM";
  EXPECT_EQ(Expand("%{seen:iso8601}|%{checked:rfc822}", &site, &unknown),
            "2026-01-02T13:02:03+00:00|Fri, 02 Jan 2026 13:02:03 +0000");
}

// An address that does not end up as a usable web address gives way to LinkUrl, as does a text
// with no <a href>. Names of tags and attributes match in either letter case, and only a whole tag
// name counts, so <abbr href> is passed over.
TEST(StoryUrl, TheFirstLinkMadeAbsoluteOrTheSitesLink) {
  Site site = DailyNews();
  const struct {
    const char* headline;
    const char* page_address;
    const char* expected;
  } cases[] = {
      {"<a href=\"/a\">x</a><a href=\"/b\">y</a>", "", "http://news.example/a"},
      {"<A class=x HREF='b c'>x</A>", "", "http://news.example/world/b c"},
      {"<a href=next>x</a>", "https://moved.example/new/", "https://moved.example/new/next"},
      {"<abbr href=\"/no\">x</abbr> text", "", "http://news.example/"},
      {"<a name=\"top\">x</a>", "", "http://news.example/"},
      {"<a href=\"javascript:alert(1)\">x</a>", "", "http://news.example/"},
      {"<a href=\" JavaScript:alert(1)\">x</a>", "", "http://news.example/"},
      {"<a href=\"data:text/html,<script>\">x</a>", "", "http://news.example/"},
      {"<a href=\"//cdn.example/x\">x</a>", "", "http://cdn.example/x"},
      // Read as a browser reads them: a tab inside a scheme is dropped, "http:story" is relative.
      {"<a href=\"java&#9;script:alert(1)\">x</a>", "", "http://news.example/"},
      {"<a href=\"http:story\">x</a>", "", "http://news.example/world/story"},
      {"<a href=\"http://\">x</a>", "", "http://news.example/"},
      {"plain text", "", "http://news.example/"},
  };
  for (const auto& c : cases) {
    // Set for every row, so that no address carries over to the next. When it is empty, links
    // resolve against DataUrl: "b c" becomes /world/b c.
    site.PageAddress = c.page_address;
    EXPECT_EQ(StoryUrl(site, Headline{c.headline, false, false, 0}), c.expected) << c.headline;
  }
}

TEST(HeadlineId, StaysForTheSameTextAndAddressOnly) {
  Site site = DailyNews();
  const Headline a{"Harbour bridge opens", true, false, 0};
  const std::string id = HeadlineId(site, a);
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The flags and the first-seen time differ from those of |a|, yet the id must not, or a headline
  // would change identity once it is read.
  EXPECT_EQ(HeadlineId(site, Headline{"Harbour bridge opens", false, true, 5}), id);
  EXPECT_NE(HeadlineId(site, Headline{"Harbour bridge opens!", true, false, 0}), id);
  // DataUrl is part of the id, so the same text on two sites gives two ids.
  site.DataUrl = "http://other.example/";
  EXPECT_NE(HeadlineId(site, a), id);
}

// A value in a form never changes the markup around it, whatever bytes it holds.
TEST(ValueForms, HostileValuesStayInsideTheirMarkup) {
  std::string hostile = "<x a=\"1\" b='2'>]]>&amp;";
  // Starts at 1, so there is no zero byte. Of these control characters only tab, line feed and
  // carriage return come through in the XML form; the others are dropped.
  for (int c = 1; c < 0x20; ++c) hostile.push_back(static_cast<char>(c));
  // U+FFFE and U+FFFF are well-formed UTF-8 but not allowed in XML, and are dropped. Bytes that
  // are not valid UTF-8 each become one U+FFFD: FF, 9B and C3 give three before the "(", and the
  // encoded surrogate ED A0 80 gives three after it.
  hostile += "\xEF\xBF\xBE\xEF\xBF\xBF\xFF\x9B\xC3\x28\xED\xA0\x80 end";
  std::string xml;
  AppendXmlForm(xml, hostile);
  EXPECT_EQ(xml,
            "&lt;x a=&quot;1&quot; b=&#39;2&#39;&gt;]]&gt;&amp;amp;\t\n\r"
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD end");
  std::string json;
  AppendJsonForm(json, "\"\\\n\x01\x7F\xE2\x80\xA8\xFF");
  EXPECT_EQ(json, "\\\"\\\\\\n\\u0001\\u007F\\u2028\xEF\xBF\xBD");
  std::string url;
  // Escaping goes byte by byte, so the two bytes of one accented letter become %C3%A9. The slash
  // is escaped too, which makes the form fit for a single query value, not for a whole address.
  AppendUrlForm(url, "a b&c=d/\xC3\xA9~");
  EXPECT_EQ(url, "a%20b%26c%3Dd%2F%C3%A9~");
}

// The whole text must be a stamp: a missing AM or PM, a month 13, an hour 0 or anything after the
// end makes it fail.
TEST(ParseStamp, ReadsLastCheckedStampsOnly) {
  EXPECT_FALSE(ParseStamp(""));
  EXPECT_FALSE(ParseStamp("12/25/2026 4:07:53"));
  EXPECT_FALSE(ParseStamp("13/25/2026 4:07:53 PM"));
  EXPECT_FALSE(ParseStamp("12/25/2026 4:07:53 PM trailing"));
  EXPECT_FALSE(ParseStamp("12/25/2026 0:07:53 AM"));
  EXPECT_TRUE(ParseStamp("12/25/2026 4:07:53 PM"));
}

}  // namespace
