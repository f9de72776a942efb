/*
 * Drives Site::Run and Site::Abort against a local scripted server and checks two things after
 * each run: the events the listener got and what became of the site's stored fields. The fixture
 * gives the site an old headline, time stamp and news text, so a check that must change nothing
 * can be told from one that worked. EventRecorder keeps the events in order and lets a test wait
 * for one or act from inside one. Stalls in the server's script hold a download open at a known
 * byte, which makes the progress and abort tests repeatable.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "engine/check_listener.h"
#include "engine/site.h"
#include "tests/support/refusing_address.h"
#include "tests/support/scripted_http_server.h"

using namespace std::chrono_literals;

namespace {

// Records a check's events as "started", "progress 50", "finished" and checks that each
// carries the right argument. |on_started| runs inside CheckStarted; |on_progress| after
// a progress event is recorded.
class EventRecorder : public CheckListener {
 public:
  // Events are stored under the lock and the callbacks run after it is released. A callback may
  // call back into the site or the recorder, and std::mutex cannot be locked twice by one thread.
  void Notify(int event, Site* job, std::int32_t percent) override {
    {
      std::lock_guard lock(mutex_);
      switch (event) {
        case CheckStarted:
        case CheckFinished:
          events_.push_back(event == CheckStarted ? "started" : "finished");
          // A wrong argument becomes an extra event, so the plain list comparisons in the tests
          // fail on it without a check of their own.
          if (job != expected_job_) events_.push_back("wrong job");
          break;
        case CheckProgress: events_.push_back("progress " + std::to_string(percent)); break;
        default: events_.push_back("event " + std::to_string(event)); break;
      }
      changed_.notify_all();
    }
    if (event == CheckStarted && on_started) on_started();
    if (event == CheckProgress && on_progress) on_progress();
  }
  // Searches the whole record, so an event that came before the call counts too. Gives false after
  // 30 seconds, which keeps a broken run from hanging the test.
  bool WaitFor(const std::string& event) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] {
      return std::find(events_.begin(), events_.end(), event) != events_.end();
    });
  }
  // Returns a copy, so the caller can compare it while a run on another thread still adds events.
  std::vector<std::string> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // Set this before the run: left null, it makes a started or finished event for a real site
  // record "wrong job" as well.
  Site* expected_job_ = nullptr;
  std::function<void()> on_started;
  std::function<void()> on_progress;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

const char kPage[] = "<ul><li>First story</li><li>Second story</li></ul>";

class SiteCheck : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Listening());
    site_.Name = "Example";
    // In kPage the two list items touch, so %s has to match empty text here.
    site_.Template = "<li>%i</li>%s<li>%i</li>";
    site_.HeadlineTemplate = "%1%";
    site_.InternalNewsTemplate = "News: %2%";
    // This headline is not on kPage, so both stories there count as new after a complete check.
    site_.Headlines = {Headline{"Old story", false, true}};
    site_.LastChecked = "1/2/2003 4:05:06 AM";
    site_.News = "old news";
    site_.Listener = &listener_;
    listener_.expected_job_ = &site_;
  }

  // The ASSERT guards the index below it. It leaves just this helper, so the calling test goes on
  // after a failure.
  void ExpectSiteUnchanged() {
    ASSERT_EQ(site_.Headlines.size(), 1u);
    EXPECT_EQ(site_.Headlines[0].Text, "Old story");
    EXPECT_FALSE(site_.Headlines[0].IsNew);
    EXPECT_TRUE(site_.Headlines[0].IsRead);
    EXPECT_EQ(site_.LastChecked, "1/2/2003 4:05:06 AM");
    EXPECT_EQ(site_.News, "old news");
  }

  // The page in two halves with a stall between them.
  void ServeStalledPage() {
    const std::string page = kPage;
    const std::size_t half = page.size() / 2;
    // The length announced covers both halves, so the download is not complete while the stall
    // lasts.
    server_.Serve("/page", HttpScript()
                               .Head(200, "OK", {{"Content-Length", std::to_string(page.size())}})
                               .Send(page.substr(0, half))
                               .Stall()
                               .Send(page.substr(half)));
  }

  // Members are destroyed in reverse order: site_ goes first, while the listener it points to and
  // the server still exist.
  ScriptedHttpServer server_;
  EventRecorder listener_;
  Site site_;
};

}  // namespace

TEST_F(SiteCheck, CompleteDownloadIsParsedStampedAndAnnounced) {
  const std::string page = kPage;
  // The page is 50 bytes and the length announced is 100, so the first part makes 50 percent and
  // the 50 blanks after the stall make 100. Blanks behind the page do not disturb the template.
  server_.Serve("/page", HttpScript()
                             .Head(200, "OK", {{"Content-Length", std::to_string(page.size() * 2)}})
                             .Send(page)
                             .Stall()
                             .Send(std::string(page.size(), ' ')));
  // The second half goes only once the first has been counted: two progress events.
  listener_.on_progress = [this] { server_.ReleaseOneStall(); };
  site_.DataUrl = server_.Url("/page");
  site_.Run();

  EXPECT_EQ(listener_.Events(), (std::vector<std::string>{"started", "progress 50", "progress 100", "finished"}));
  ASSERT_EQ(site_.Headlines.size(), 2u);
  EXPECT_EQ(site_.Headlines[0].Text, "First story");
  EXPECT_TRUE(site_.Headlines[0].IsNew);
  EXPECT_EQ(site_.Headlines[1].Text, "Second story");
  EXPECT_EQ(site_.News, "News: Second story");
  EXPECT_NE(site_.LastChecked, "1/2/2003 4:05:06 AM");
  EXPECT_FALSE(site_.LastChecked.empty());
  EXPECT_FALSE(site_.Aborted);
}

TEST_F(SiteCheck, ErrorPageKeepsTheSiteAsItWasUntilThePageIsBack) {
  site_.Headlines = {Headline{"First story", false, true}};
  site_.DataUrl = server_.Url("/page");
  for (const int status : {404, 503}) {
    SCOPED_TRACE(status);
    // A recorder for each status keeps the event lists apart. It dies with the loop pass, so
    // site_.Listener must be set again before the next run.
    EventRecorder listener;
    listener.expected_job_ = &site_;
    site_.Listener = &listener;
    // The error body would match the site's template and give two headlines; the status alone has
    // to keep it out.
    server_.Serve("/page", HttpScript::Page("<li>Not here</li><li>Sorry</li>", status));
    site_.Run();
    EXPECT_EQ(listener.Events(), (std::vector<std::string>{"started", "finished"}));
    ASSERT_EQ(site_.Headlines.size(), 1u);
    EXPECT_EQ(site_.LastChecked, "1/2/2003 4:05:06 AM");
    EXPECT_EQ(site_.News, "old news");
  }

  // Back again: the story that was read before the outage is still read.
  server_.Serve("/page", HttpScript::Page(kPage));
  site_.Listener = nullptr;
  site_.Run();
  ASSERT_EQ(site_.Headlines.size(), 2u);
  // Matched by its text with the headline kept through the outage, so it is not new and stays
  // read. The second story was not known and is new.
  EXPECT_FALSE(site_.Headlines[0].IsNew);
  EXPECT_TRUE(site_.Headlines[0].IsRead);
  EXPECT_TRUE(site_.Headlines[1].IsNew);
}

TEST_F(SiteCheck, FailedDownloadIsAnnouncedAndChangesNothing) {
  const RefusingAddress refusing;
  ASSERT_TRUE(refusing.Bound()) << "no port to refuse on 127.0.0.1";
  const std::string refused = refusing.Url("/page");
  // Cut short on purpose: 200 bytes are announced, but kPage's 50 characters and 200 - 51 - 1 =
  // 148 blanks make 198. That is 99 percent, the one progress event expected below.
  server_.Serve("/cut", HttpScript()
                            .Head(200, "OK", {{"Content-Length", "200"}})
                            .Send(std::string(kPage) + std::string(200 - sizeof kPage - 1, ' '))
                            .Close());
  struct Case {
    std::string url;
    std::vector<std::string> events;
  };
  // An address without a scheme is never guessed to be http, though a server answers there.
  server_.Serve("/page", HttpScript::Page(kPage));
  const std::string without_scheme = server_.Url("/page").substr(std::string("http://").size());
  const Case cases[] = {
      {"http://", {"started", "finished"}},
      {without_scheme, {"started", "finished"}},
      {"ftp://" + without_scheme, {"started", "finished"}},
      {refused, {"started", "finished"}},
      {server_.Url("/cut"), {"started", "progress 99", "finished"}},
  };
  // The same site goes through all the cases and is compared after each, so a change shows up
  // under the address that caused it.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.url);
    EventRecorder listener;
    listener.expected_job_ = &site_;
    site_.Listener = &listener;
    site_.DataUrl = test.url;
    site_.Run();
    EXPECT_EQ(listener.Events(), test.events);
    ExpectSiteUnchanged();
  }
  // The page is served and would answer, so a request for it would mean that one of the unusable
  // addresses was turned into an http one.
  for (const RecordedRequest& request : server_.Requests()) EXPECT_NE(request.target, "/page");
}

TEST_F(SiteCheck, AbortDuringDownloadEndsTheRunWithoutCheckFinished) {
  for (const bool detach : {false, true}) {
    SCOPED_TRACE(detach ? "detached" : "attached");
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listening());
    const std::string page = kPage;
    server.Serve("/page", HttpScript()
                              .Head(200, "OK", {{"Content-Length", std::to_string(page.size() * 2)}})
                              .Send(page)
                              .Stall()
                              .Send(std::string(page.size(), ' ')));
    EventRecorder listener;
    listener.expected_job_ = &site_;
    site_.Listener = &listener;
    site_.DataUrl = server.Url("/page");

    // Run blocks while the server stalls, so it gets a thread of its own and the test can abort it
    // from here.
    auto run = std::async(std::launch::async, [this] { site_.Run(); });
    // Declared after the future, so destroyed before it. If an ASSERT leaves early, the stalls are
    // released first; otherwise the future's destructor, which waits for the async run, could wait
    // on a stalled server.
    const StallsReleasedAtExit release(server);
    // Both waits place the abort in the middle of the download: half the page is counted and the
    // server is holding back the rest.
    ASSERT_TRUE(listener.WaitFor("progress 50")) << "the first half never arrived";
    ASSERT_TRUE(server.WaitForStall()) << "the server never reached its stall";
    site_.Abort(detach);
#ifdef _WIN32
    // A WinInet read returns only when data comes: the rest of the page comes after the
    // abort, and it must not complete the check. libcurl's wait ends by itself.
    server.ReleaseStalls();
#endif
    ASSERT_EQ(run.wait_for(30s), std::future_status::ready) << "the abort did not end the stalled run";
    run.get();

    std::vector<std::string> events = listener.Events();
    // Attached or detached, an aborted download does not report its end. The full list is compared
    // just for the detached run, whose listener must hear nothing after the abort.
    EXPECT_EQ(std::count(events.begin(), events.end(), "finished"), 0);
    if (detach) {
      EXPECT_EQ(events, (std::vector<std::string>{"started", "progress 50"}));
    }
    EXPECT_TRUE(site_.Aborted);
    // Detaching clears the site's listener; a plain abort leaves it in place.
    EXPECT_EQ(site_.Listener.load(), detach ? nullptr : &listener);
    ExpectSiteUnchanged();
  }
}

TEST_F(SiteCheck, AbortWhileCheckStartedIsDeliveredEndsBeforeTheDownload) {
  for (const bool detach : {false, true}) {
    SCOPED_TRACE(detach ? "detached" : "attached");
    server_.Serve("/page", HttpScript::Page(kPage));
    site_.DataUrl = server_.Url("/page");
    EventRecorder listener;
    listener.expected_job_ = &site_;
    // Abort is called from inside the event, on the thread that is in Run, so it must not wait for
    // that run to end.
    listener.on_started = [&] { site_.Abort(detach); };
    site_.Listener = &listener;
    site_.Run();

    // Unlike an abort during the download, an attached abort at this point is still followed by
    // "finished". A detached one has no listener left to tell.
    const std::vector<std::string> expected =
        detach ? std::vector<std::string>{"started"} : std::vector<std::string>{"started", "finished"};
    EXPECT_EQ(listener.Events(), expected);
    EXPECT_TRUE(server_.Requests().empty());
    ExpectSiteUnchanged();
  }
}

TEST_F(SiteCheck, RunAfterAnAbortChecksAgain) {
  ServeStalledPage();
  // Released beforehand, the stall does not hold the run up, so no second thread is needed.
  server_.ReleaseStalls();
  site_.DataUrl = server_.Url("/page");
  // Aborting an idle site leaves its flags set. Run has to clear both, the site's and the
  // fetcher's, or the next check would end at once.
  site_.Abort(false);
  site_.Run();

  EXPECT_FALSE(site_.Aborted);
  EXPECT_FALSE(site_.Fetcher.Cancel);
  EXPECT_EQ(listener_.Events().back(), "finished");
  EXPECT_EQ(site_.Headlines.size(), 2u);
}

TEST_F(SiteCheck, CheckWithoutListenerStillUpdatesTheSite) {
  server_.Serve("/page", HttpScript::Page(kPage));
  site_.DataUrl = server_.Url("/page");
  site_.Listener = nullptr;
  site_.Run();
  EXPECT_EQ(site_.Headlines.size(), 2u);
  EXPECT_TRUE(listener_.Events().empty());
}

TEST_F(SiteCheck, CopyOfASiteStartsWithItsOwnIdleFetcher) {
  server_.Serve("/page", HttpScript::Page(kPage));
  site_.DataUrl = server_.Url("/page");
  site_.Run();
  // Sets the abort flags on the source, so the copy's cleared ones prove that they were not copied
  // along.
  site_.Abort(false);

  const Site copy(site_);
  EXPECT_EQ(copy.Fetcher.DownloadedBody, "");
  EXPECT_FALSE(copy.Fetcher.Cancel);
  EXPECT_EQ(copy.Fetcher.Listener.load(), nullptr);
  EXPECT_FALSE(copy.Aborted);
  EXPECT_EQ(site_.Fetcher.DownloadedBody, kPage);
}
