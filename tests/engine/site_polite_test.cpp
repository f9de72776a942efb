/*
 * Checks how a site spares the server it asks. A first run stores the page's validators, ETag and
 * Last-Modified, with a key for the settings they belong to; later runs send them back, and a 304
 * answer keeps the headlines. A busy server's Retry-After becomes a time before which the site
 * counts as deferred. The tests follow these fields through runs, through a save and a load, and
 * through the copy back from a checked job.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/item_collections.h"
#include "engine/check_outcome.h"
#include "engine/site.h"
#include "persistence/settings_reader.h"
#include "persistence/settings_writer.h"
#include "tests/support/scripted_http_server.h"

namespace {

const char kPage[] = "<ul><li>First story</li><li>Second story</li></ul>";
// The quotation marks belong to the value: they are stored and sent back with it.
const char kETag[] = "\"v1\"";
const char kLastModified[] = "Tue, 15 Nov 1994 12:45:26 GMT";

HttpScript PageWithValidators() {
  // sizeof counts the literal's closing zero, so 51 - 1 = 50 bytes are announced and sent.
  return HttpScript()
      .Head(200, "OK", {{"Content-Length", std::to_string(sizeof kPage - 1)}, {"ETag", kETag},
                        {"Last-Modified", kLastModified}})
      .Send(kPage);
}

HttpScript NotModified() { return HttpScript().Head(304, "Not Modified", {{"Connection", "close"}}); }

class SitePolite : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Listening());
    site_.Name = "Example";
    site_.DataUrl = server_.Url("/page");
    site_.Template = "<li>%i</li>%s<li>%i</li>";
    site_.HeadlineTemplate = "%1%";
    site_.InternalNewsTemplate = "News: %2%";
  }

  // The validators the last request sent, if any.
  std::optional<std::string> LastSentETag() {
    // Empty in two cases: no request has come yet, or the last one carried no If-None-Match.
    const std::vector<RecordedRequest> requests = server_.Requests();
    if (requests.empty()) return std::nullopt;
    return requests.back().Header("If-None-Match");
  }

  ScriptedHttpServer server_;
  Site site_;
};

}  // namespace

TEST_F(SitePolite, AnUnchangedPageKeepsItsHeadlinesNoneOfThemNewThroughASaveAndALoad) {
  server_.Serve("/page", PageWithValidators());
  site_.Run();
  ASSERT_EQ(site_.Headlines.size(), 2u);
  EXPECT_EQ(site_.Polite.Validators, (PageValidators{kETag, kLastModified}));
  EXPECT_EQ(LastSentETag(), std::nullopt);  // nothing to ask about the first time

  // The validators live in the settings file like any other field.
  ItemCollections loaded;
  {
    std::string bytes;
    // The header goes before the sections; ReadItems reads the two together as one file.
    WriteHeader(bytes);
    ItemCollections saved;
    saved.Sites()->push_back(std::make_unique<Site>(site_));
    WriteAllSections(bytes, saved);
    ASSERT_TRUE(ReadItems(bytes, loaded));
  }
  Site& site = *loaded.Sites()->front();
  // Marked by hand after loading, to show that an unchanged page keeps the mark.
  site.Headlines[0].IsRead = true;
  // An old stamp, because two runs within the same second could otherwise write equal ones and
  // hide that the second run stamped the site.
  site.LastChecked = "1/2/2003 4:05:06 AM";
  server_.Serve("/page", NotModified());
  site.Run();

  const std::vector<RecordedRequest> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].Header("If-None-Match"), kETag);
  EXPECT_EQ(requests[1].Header("If-Modified-Since"), kLastModified);
  ASSERT_EQ(site.Headlines.size(), 2u);
  EXPECT_EQ(site.Headlines[0].Text, "First story");
  EXPECT_TRUE(site.Headlines[0].IsRead);
  // Both stories were new after the first run. A check that finds the page unchanged takes that
  // mark away and leaves IsRead alone.
  EXPECT_FALSE(site.Headlines[0].IsNew);
  EXPECT_FALSE(site.Headlines[1].IsNew);
  EXPECT_FALSE(site.Headlines[1].IsRead);
  EXPECT_EQ(site.News, "News: Second story");
  EXPECT_NE(site.LastChecked, "1/2/2003 4:05:06 AM");
  EXPECT_EQ(OutcomeOf(site.Report), CheckOutcome::Ok);
  EXPECT_EQ(OutcomeDetail(site.Report), "unchanged, 2 headlines");
  // A 304 without validators of its own leaves the old ones to ask with next time.
  EXPECT_EQ(site.Polite.Validators, (PageValidators{kETag, kLastModified}));
}

// Each case changes one thing on a fresh copy of a checked site and looks at whether its next
// request asks with the old validators. Headlines depend on the templates as well as the page, so
// an "unchanged" answer is of use just while both are the same.
TEST_F(SitePolite, ValidatorsAreSentOnlyForTheAddressAndTemplatesTheyCameWith) {
  struct Case {
    const char* name;
    std::function<void(Site&)> change;
    bool sent;
  };
  const Case cases[] = {
      {"nothing changed", [](Site&) {}, true},
      {"another Data URL", [this](Site& s) { s.DataUrl = server_.Url("/page?moved"); }, false},
      {"another page template", [](Site& s) { s.Template += " "; }, false},
      {"another headline template", [](Site& s) { s.HeadlineTemplate = "%n1%"; }, false},
      {"another news template", [](Site& s) { s.InternalNewsTemplate = "%1%"; }, false},
      {"no headlines to keep", [](Site& s) { s.Headlines.clear(); }, false},
      {"always download", [](Site& s) { s.Polite.AlwaysDownload = true; }, false},
      {"a run without questions", [](Site& s) { s.AskIfChanged = false; }, false},
  };
  server_.Serve("/page", PageWithValidators());
  server_.Serve("/page?moved", PageWithValidators());
  site_.Run();
  // Without stored validators every case that expects none to be sent would pass for nothing.
  ASSERT_FALSE(site_.Polite.Validators.Empty());
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Copied anew for each case, so the changes do not add up; the copy brings the validators and
    // their key along.
    Site site(site_);
    test.change(site);
    site.Run();
    EXPECT_EQ(LastSentETag().has_value(), test.sent);
    // A whole page came (or the old one stood), and it is what the next check asks about.
    EXPECT_EQ(site.Polite.Validators, (PageValidators{kETag, kLastModified}));
    // The key is that of the site as changed, so its next check may ask again with the new address
    // or template.
    EXPECT_EQ(site.Polite.ValidatorsKey, ValidatorsKeyOf(site));
  }
}

TEST_F(SitePolite, ABusyServersWaitIsKeptWithTheSiteAsItWasAndEndsWithThePage) {
  server_.Serve("/page", PageWithValidators());
  site_.Run();
  const std::vector<Headline> before = site_.Headlines;
  const std::string checked = site_.LastChecked;
  server_.Serve("/page", HttpScript().Head(503, "Busy", {{"Retry-After", "120"}, {"Content-Length", "0"}}));
  // Read before the run, so the wait counted during it cannot end before now + 120. The upper
  // bound leaves five seconds for a slow run.
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  site_.Run();
  EXPECT_EQ(OutcomeDetail(site_.Report), "HTTP 503");
  EXPECT_EQ(site_.Headlines, before);
  EXPECT_EQ(site_.LastChecked, checked);
  EXPECT_GE(site_.Polite.NotBefore, now + 120);
  EXPECT_LE(site_.Polite.NotBefore, now + 125);
  EXPECT_TRUE(IsDeferred(site_, now + 119));
  // The limit itself is no longer deferred: the site is due again exactly at NotBefore.
  EXPECT_FALSE(IsDeferred(site_, site_.Polite.NotBefore));

  server_.Serve("/page", NotModified());
  // Run goes to the server though the wait is not over, so holding back is up to the caller, who
  // can ask IsDeferred. The validators outlived the 503, and the 304 both counts as unchanged and
  // sets the wait back to 0.
  site_.Run();
  EXPECT_EQ(OutcomeDetail(site_.Report), "unchanged, 2 headlines");
  EXPECT_EQ(site_.Polite.NotBefore, 0);
}

TEST(SitePoliteCopyBack, TheCheckedSiteTakesTheValidatorsAndTheWaitButKeepsTheUsersChoice) {
  ItemCollections collections;
  Site& site = collections.AddSite();
  site.Polite.AlwaysDownload = true;
  Site job(site);
  job.Origin = site.Id;
  // The third value, AlwaysDownload, is false here and true in the stored site. After the copy
  // back it must still be true, while the other fields come from the job.
  job.Polite = SitePoliteFields{{"\"e\"", "d"}, 7, false, 99};
  ASSERT_EQ(collections.UpdateCheckedSite(job), &site);
  EXPECT_EQ(site.Polite, (SitePoliteFields{{"\"e\"", "d"}, 7, true, 99}));
}
