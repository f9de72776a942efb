// The queue, the check completion and the collections over real downloads from a
// scripted server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "checks/check_completion.h"
#include "checks/check_queue.h"
#include "documents/item_collections.h"
#include "fetch/http_session.h"
#include "engine/site.h"
#include "tests/checks/recording_listener.h"
#include "tests/support/scripted_http_server.h"

namespace {

using Events = std::vector<std::string>;
using namespace std::chrono_literals;

// Polls |done| until it holds; false after a bound that only keeps a broken test from hanging.
template <typename Condition>
bool WaitUntil(Condition done) {
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

bool WaitUntilIdle(const CheckQueue& queue) {
  return WaitUntil([&] { return queue.IsIdle(); });
}

// A page of two stories and the templates that cut them out.
const char kPage[] = "<li><a href=\"/one\">First story</a></li><li><a href=\"/two\">Second <b>story</b></a></li>";

void UseStoryTemplates(Site& site) {
  site.Template = "<li><a href=\"%i\">%i</a></li>%s<li><a href=\"%i\">%i</a></li>%s";
  site.HeadlineTemplate = "%1% %n2%";
  site.InternalNewsTemplate = "%n2%";
}

// Content-Length 2000, then 1000 bytes, then nothing until the stall is released.
HttpScript StallAfterHalf() {
  return std::move(HttpScript()
                       .Head(200, "OK", {{"Content-Length", "2000"}, {"Connection", "close"}})
                       .Send(std::string(1000, 'x'))
                       .Stall());
}

// Passes every event on to |target| and lets one stall of |server| go after each progress
// event: the next piece of a body is sent only once the last one has been counted.
class ReleaseAfterProgress : public CheckListener {
 public:
  ReleaseAfterProgress(CheckListener& target, ScriptedHttpServer& server) : target_(target), server_(server) {}
  void Notify(int event, Site* job, std::int32_t percent) override {
    target_.Notify(event, job, percent);
    if (event == CheckProgress) server_.ReleaseOneStall();
  }

 private:
  CheckListener& target_;
  ScriptedHttpServer& server_;
};

class Recorder : public CheckCompletionHooks, public StatusSink {
 public:
  AfterCheckOptions CurrentOptions() override { return {false, ""}; }
  void RequestOutputWrite() override {}
  void Quit() override {}
  void ShowStatus(const std::string& text, CheckState state) override {
    std::lock_guard lock(mutex_);
    shown_.push_back(std::to_string(static_cast<int>(state)) + " " + text);
  }
  std::vector<std::string> Shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> shown_;
};

class CheckQueueNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Listening()); }

  Site& AddSite(const std::string& name, const std::string& target) {
    Site& site = collections_.AddSite();
    site.Name = name;
    site.DataUrl = server_.Url(target);
    UseStoryTemplates(site);
    return site;
  }

  ScriptedHttpServer server_;
  ItemCollections collections_;
  Recorder recorder_;
  CommandRunner commands_;
  CheckCompletion completion_{collections_, recorder_, recorder_, commands_};
};

TEST_F(CheckQueueNetworkTest, AFinishedCheckBringsItsHeadlinesIntoTheSiteAndShowsProgress) {
  const std::string page = kPage;
  ASSERT_EQ(page.size() % 2, 0u);
  const std::size_t half = page.size() / 2;
  server_.Serve("/news", std::move(HttpScript()
                                       .Head(200, "OK",
                                             {{"Content-Length", std::to_string(page.size())}, {"Connection", "close"}})
                                       .Send(page.substr(0, half))
                                       .Stall()
                                       .Send(page.substr(half))));
  Site& site = AddSite("Daily News", "/news");
  site.Headlines = {{"/one First story", false, true, 1234}};
  const std::int64_t before = std::time(nullptr);
  ReleaseAfterProgress listener(completion_, server_);
  {
    CheckQueue queue(collections_.DataLock());
    const StallsReleasedAtExit release(server_);
    queue.Enqueue(site, &listener);
    ASSERT_TRUE(WaitUntilIdle(queue)) << "the check never ended";
  }
  auto sites = collections_.Sites();
  ASSERT_EQ(sites->size(), 1u);
  // The headline kept keeps when it was first seen; the new one is seen now.
  ASSERT_EQ(site.Headlines.size(), 2u);
  const std::int64_t seen = site.Headlines[1].Seen;
  EXPECT_GE(seen, before);
  EXPECT_LE(seen, static_cast<std::int64_t>(std::time(nullptr)));
  EXPECT_EQ(site.Headlines,
            (std::vector<Headline>{{"/one First story", false, true, 1234}, {"/two Second story", true, false, seen}}));
  EXPECT_EQ(site.News, "First story");
  EXPECT_FALSE(site.LastChecked.empty());
  EXPECT_EQ(recorder_.Shown(), (std::vector<std::string>{"103 Connecting to site 'Daily News'",
                                                         "106 50% downloaded from 'Daily News'",
                                                         "107 100% downloaded from 'Daily News'", "102 Ready"}));
}

TEST_F(CheckQueueNetworkTest, StopDuringADownloadSendsNoCheckFinishedAndDropsTheWaitingJobs) {
  server_.Serve("/slow", StallAfterHalf());
  server_.Serve("/news", HttpScript::Page(kPage));
  RecordingListener listener(&completion_);
  Site& slow = AddSite("A slow site", "/slow");
  slow.Headlines = {{"kept", false, false}};
  for (const char* name : {"B", "C", "D"}) AddSite(name, "/news");
  CheckQueue queue(collections_.DataLock());
  const StallsReleasedAtExit release(server_);
  {
    auto sites = collections_.Sites();
    for (auto& site : *sites) queue.Enqueue(*site, &listener);
  }
  ASSERT_TRUE(listener.WaitForEvents(2)) << "no start and progress of the slow site: "
                                         << testing::PrintToString(listener.Events());
  queue.StopChecks(false);
  server_.ReleaseStalls();  // a blocked read may end only when the server goes on
  ASSERT_TRUE(WaitUntilIdle(queue)) << "the stop did not end the checks; still pending: " << queue.PendingCount();
  EXPECT_EQ(listener.Events(), Events({"started A slow site", "progress 50"}));
  EXPECT_EQ(slow.Headlines, (std::vector<Headline>{{"kept", false, false}}));
  EXPECT_TRUE(slow.LastChecked.empty());
}

TEST_F(CheckQueueNetworkTest, DestroyingTheQueueDuringAStalledDownloadEndsItsWorker) {
  server_.Serve("/slow", StallAfterHalf());
  RecordingListener listener;
  Site& slow = AddSite("Slow", "/slow");
  const std::uint32_t abandoned = CheckQueue::AbandonedWorkers();
#ifdef _WIN32
  const long uses_without_job = HttpSessionUse::Count();
  // Nothing ends a blocked WinInet read sooner: a worker inside it is left when this runs out.
  constexpr auto kStopBound = 2000ms;
#else
  // libcurl's wait ends at the cancel; the bound only keeps a broken queue from hanging.
  constexpr auto kStopBound = 60s;
#endif
  {
    CheckQueue queue(collections_.DataLock(), kStopBound);
    queue.Enqueue(slow, &listener);
    ASSERT_TRUE(listener.WaitForEvents(2)) << "no start and progress: " << testing::PrintToString(listener.Events());
    ASSERT_TRUE(server_.WaitForStall()) << "the server never reached its stall";
  }
  const Events expected = {"started Slow", "progress 50"};
  EXPECT_EQ(listener.Events(), expected) << "events of the check before and while its queue went away";
#ifdef _WIN32
  // A worker already inside the read is left to finish on its own, which it does when the
  // server lets go, reaching no listener any more. One that had not yet gone back into
  // the read sees the cancel and is joined.
  EXPECT_LE(CheckQueue::AbandonedWorkers(), abandoned + 1) << "more than this queue's worker was left";
  server_.ReleaseStalls();
  // Its job gives back its use of the session as it ends; nothing of this test runs on
  // after it, into another test or the end of the process.
  ASSERT_TRUE(WaitUntil([&] { return HttpSessionUse::Count() <= uses_without_job; }))
      << "the worker left in the read never ended after the server let go";
  EXPECT_EQ(listener.Events(), expected) << "the left worker reached the listener";
#else
  EXPECT_EQ(CheckQueue::AbandonedWorkers(), abandoned) << "the cancel did not reach the worker inside the download";
#endif
}

}  // namespace
