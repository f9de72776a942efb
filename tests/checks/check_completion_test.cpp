/*
 * Tests how the events of a check become status texts, site updates, a request to write and, in a
 * silent run, a request to quit. Notify carries the results from the job to the site it came from
 * and asks the host for a write; WriteResults, called later, writes the documents, saves and
 * starts the commands. The Recorder plays every outside party, so its single log shows the order
 * across all of them. The last two tests run a real CheckQueue, one of them against a scripted
 * HTTP server.
 */
#include "checks/check_completion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/case_fold.h"
#include "checks/check_queue.h"
#include "documents/item_collections.h"
#include "engine/site.h"
#include "tests/checks/recording_listener.h"
#include "tests/support/scripted_http_server.h"

namespace {

using Log = std::vector<std::string>;

// One log for every hook, the status sink, the host's writer and the command runner, in
// call order.
class Recorder : public CheckCompletionHooks, public StatusSink, public AfterCheck::Writer, public CommandRunner {
 public:
  // Returns the options as they stand at the moment of the call, so a test must set them before
  // the notification they are meant for.
  AfterCheckOptions CurrentOptions() override { return options; }
  void SiteUpdated(const Site* site) override { Add("updated " + site->Name); }
  // Only notes the request. Nothing is written until the test calls WriteResults, which plays the
  // part of the host's thread.
  void RequestOutputWrite() override { Add("write"); }
  void WriteDocuments() override { Add("documents"); }
  void SaveSettings() override { Add("save"); }
  void Quit() override { Add("quit"); }
  void ShowStatus(const std::string& text, CheckState state) override {
    // The number of the state goes first, so an entry such as "102 Ready" checks the icon and the
    // text at once.
    Add(std::to_string(static_cast<int>(state)) + " " + text);
  }
  bool Start(const std::string& command_line, const Environment&) override {
    Add("exec " + command_line);
    return true;
  }

  // Empties the log as it hands it over, so each expectation covers only what happened since the
  // last Take.
  Log Take() {
    std::lock_guard lock(mutex_);
    Log taken;
    taken.swap(log_);
    return taken;
  }

  // Not guarded by the mutex, so set it before a queue starts to deliver events.
  AfterCheckOptions options{false, ""};

 private:
  // With a real queue, entries arrive from its threads while the test's own thread may be taking
  // the log, hence the lock.
  void Add(const std::string& entry) {
    std::lock_guard lock(mutex_);
    log_.push_back(entry);
  }
  std::mutex mutex_;
  Log log_;
};

class CheckCompletionTest : public ::testing::Test {
 protected:
  Site& AddSite(const std::string& name) {
    Site& site = collections_.AddSite();
    site.Name = name;
    return site;
  }

  // A finished check of |site| as the queue would deliver it.
  static Site JobFor(Site& site) {
    // Set before the copy is made, so that the job carries the id by which its results find their
    // way back.
    site.Origin = site.Id;
    Site job(site);
    job.Headlines = {{"Fresh story", true, false}, {"Older story", false, true}};
    job.LastChecked = "6/5/2000 9:07:03 AM";
    job.News = "Latest: Fresh story";
    // A complete fetch with at least one headline is what makes the final status "Ready";
    // otherwise the text says what went wrong.
    job.Report.Fetch.Result = FetchReport::Outcome::Complete;
    job.Report.Fields = 2;
    job.Report.Headlines = 2;
    return job;
  }

  ItemCollections collections_;
  Recorder recorder_;
  // The recorder is passed three times, as hooks, status sink and command runner. It comes last
  // because it is built from the two members above.
  CheckCompletion completion_{collections_, recorder_, recorder_, recorder_};
};

TEST_F(CheckCompletionTest, FinishedCheckCopiesResultsBackAndAsksForTheWriteThatSavesAndThenRunsTheCommand) {
  Site& site = AddSite("Daily News");
  // An earlier headline that the job lacks shows that the results replace the list and are not
  // added to it.
  site.Headlines = {{"Gone story", false, true}};
  Site job = JobFor(site);
  job.Name = "renamed in the job";  // only the three results travel back
  // Quotes, backslashes and "%t" must reach the runner untouched: a command line is not a
  // template, and nothing in it is filled in.
  recorder_.options = {true, "notepad \"C:\\My Documents\\news.html\" %t"};

  completion_.Notify(CheckFinished, &job, 0);

  EXPECT_EQ(site.Name, "Daily News");
  EXPECT_EQ(site.Headlines, job.Headlines);
  EXPECT_EQ(site.LastChecked, "6/5/2000 9:07:03 AM");
  EXPECT_EQ(site.News, "Latest: Fresh story");
  EXPECT_EQ(recorder_.Take(), Log({"updated Daily News", "write", "102 Ready"}));
  // The host's thread then writes, and the command follows the save.
  completion_.WriteResults(recorder_);
  EXPECT_EQ(recorder_.Take(),
            Log({"documents", "save", "exec notepad \"C:\\My Documents\\news.html\" %t"}));
}

TEST_F(CheckCompletionTest, WithoutAutoSaveOrCommandOnlyTheDocumentsAreWritten) {
  Site& site = AddSite("Daily News");
  Site job = JobFor(site);
  completion_.Notify(CheckFinished, &job, 0);
  EXPECT_EQ(recorder_.Take(), Log({"updated Daily News", "write", "102 Ready"}));
  completion_.WriteResults(recorder_);
  EXPECT_EQ(recorder_.Take(), Log({"documents"}));
}

TEST_F(CheckCompletionTest, ACheckOfARemovedSiteChangesNoSiteButStillWritesAndSaves) {
  Site& site = AddSite("Daily News");
  Site& other = AddSite("Other");
  Site job = JobFor(site);
  collections_.RemoveSite(&site);
  recorder_.options = {true, "true"};
  completion_.Notify(CheckFinished, &job, 0);
  EXPECT_TRUE(other.Headlines.empty());
  // No "updated" entry, since there is no site left to name, but the request to write and the
  // status come as usual.
  EXPECT_EQ(recorder_.Take(), Log({"write", "102 Ready"}));
  completion_.WriteResults(recorder_);
  EXPECT_EQ(recorder_.Take(), Log({"documents", "save", "exec true"}));
}

TEST_F(CheckCompletionTest, ProgressIsShownWithTheNameOfTheSiteBeingChecked) {
  Site& site = AddSite("Daily News");
  Site job = JobFor(site);
  completion_.Notify(CheckStarted, &job, 0);
  // Progress comes without a job, so the name in the text is the one remembered from CheckStarted,
  // which has to come first.
  completion_.Notify(CheckProgress, nullptr, 40);
  completion_.Notify(CheckProgress, nullptr, 100);
  completion_.Notify(99, &job, 7);  // unknown events are ignored
  EXPECT_EQ(recorder_.Take(), Log({"103 Connecting to site 'Daily News'", "105 40% downloaded from 'Daily News'",
                                   "107 100% downloaded from 'Daily News'"}));
}

TEST_F(CheckCompletionTest, AFinishedCheckSaysWhyItGaveNoHeadlinesAndReadyOnlyWhenItGaveSome) {
  Site& site = AddSite("Daily News");
  const struct {
    FetchReport::Outcome fetch;
    // Appears in the text only when the outcome is HttpStatus; a status of 200 changes nothing.
    long status;
    std::size_t fields, headlines;
    const char* text;
  } cases[] = {
      {FetchReport::Outcome::Refused, 0, 0, 0, "Could not check 'Daily News': connection refused"},
      {FetchReport::Outcome::HttpStatus, 503, 0, 0, "Could not check 'Daily News': HTTP 503"},
      {FetchReport::Outcome::TimedOut, 0, 0, 0, "Could not check 'Daily News': timed out"},
      {FetchReport::Outcome::Complete, 200, 0, 0, "'Daily News': the template matched nothing"},
      {FetchReport::Outcome::Complete, 200, 3, 0, "'Daily News': the headline template made no headline of 3 fields"},
      {FetchReport::Outcome::Complete, 200, 3, 1, "Ready"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Site job = JobFor(site);
    // Clears the counts that JobFor fills in, so each row is judged by its own numbers alone.
    job.Report = CheckReport{};
    job.Report.Fetch.Result = c.fetch;
    job.Report.Fetch.Status = c.status;
    job.Report.Fields = c.fields;
    job.Report.Headlines = c.headlines;
    completion_.Notify(CheckFinished, &job, 0);
    // The state is 102 for failures as well as for "Ready"; only the text tells them apart.
    EXPECT_EQ(recorder_.Take(), Log({"updated Daily News", "write", std::string("102 ") + c.text}));
  }
  // A long name is cut with the rest, as every status text is.
  Site job = JobFor(site);
  job.Name = std::string(300, 'x');
  job.Report.Fetch.Result = FetchReport::Outcome::Refused;
  completion_.Notify(CheckFinished, &job, 0);
  const Log log = recorder_.Take();
  ASSERT_EQ(log.size(), 3u);
  // The text before the name takes 17 characters, so 238 of the 300 fit into 255, and the closing
  // quote and the reason are lost.
  EXPECT_EQ(log[2], "102 " + ("Could not check '" + job.Name).substr(0, 255));
}

TEST_F(CheckCompletionTest, ProgressIconsGoByQuarters) {
  const struct {
    std::int32_t percent;
    // Works out as 104 plus a quarter number held between 0 and 3: 74 / 25 is 2 and gives 106, 75
    // / 25 is 3 and gives 107, while 100 and 130 would go further and stay at 107. A negative
    // percentage stays at 104.
    int icon;
  } cases[] = {{-5, 104}, {0, 104}, {24, 104}, {25, 105}, {49, 105}, {50, 106},
               {74, 106}, {75, 107}, {100, 107}, {130, 107}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    EXPECT_EQ(static_cast<int>(CheckCompletion::ProgressState(c.percent)), c.icon);
  }
}

TEST_F(CheckCompletionTest, StatusTextsAreCutTo255Characters) {
  const std::string name(300, 'x');
  const std::string connecting = CheckCompletion::ConnectingText(name);
  EXPECT_EQ(connecting.size(), 255u);
  // "Connecting to site '" has 20 characters, which leaves 235 for the name and no room for the
  // closing quote.
  EXPECT_EQ(connecting, "Connecting to site '" + std::string(235, 'x'));
  // Here the text before the name has 21 characters with a percentage of two digits, so 234
  // remain.
  EXPECT_EQ(CheckCompletion::ProgressText(12, name), "12% downloaded from '" + std::string(234, 'x'));
  // A name with format characters is shown as it is.
  EXPECT_EQ(CheckCompletion::ConnectingText("100% %s %d"), "Connecting to site '100% %s %d'");
}

TEST_F(CheckCompletionTest, SilentRunQuitsAfterTheLastSiteOfTheCollection) {
  Site& a = AddSite("A");
  Site& b = AddSite("B");
  Site& c = AddSite("C");
  completion_.SetSilentRun(true);
  // Two finished checks do not end the run, because neither site is the last one in the
  // collection.
  for (Site* site : {&a, &b}) {
    Site job = JobFor(*site);
    completion_.Notify(CheckFinished, &job, 0);
  }
  EXPECT_EQ(recorder_.Take(), Log({"updated A", "write", "102 Ready", "updated B", "write", "102 Ready"}));
  Site job = JobFor(c);
  completion_.Notify(CheckFinished, &job, 0);
  // Quitting comes after the request to write and the status, so the host has been told of the
  // last results before it is asked to end.
  EXPECT_EQ(recorder_.Take(), Log({"updated C", "write", "102 Ready", "quit"}));
}

TEST_F(CheckCompletionTest, NoQuitOutsideASilentRunOrWhenTheLastSiteIsGone) {
  Site& a = AddSite("A");
  Site& b = AddSite("B");
  // Made while B exists, because the same job is delivered again after B has been removed.
  Site job_b = JobFor(b);
  completion_.Notify(CheckFinished, &job_b, 0);  // not silent
  completion_.SetSilentRun(true);
  collections_.RemoveSite(&b);
  completion_.Notify(CheckFinished, &job_b, 0);  // B is no longer the last site
  collections_.RemoveSite(&a);
  completion_.Notify(CheckFinished, &job_b, 0);  // no sites at all
  // Only the absence of "quit" is tested here; the other entries are left to the tests above.
  for (const std::string& entry : recorder_.Take()) EXPECT_NE(entry, "quit");
}

// Through the real queue: a site removed while its check waits or runs.
TEST_F(CheckCompletionTest, ChecksOfSitesRemovedWhileTheyWaitOrRunStillEndNormally) {
  Site& a = AddSite("A");
  Site& b = AddSite("B");
  AddSite("C");
  // Passes events on to completion_ but holds the check of A at its start, so both removals are
  // certain to happen before that check can go on.
  RecordingListener holder(&completion_);
  holder.HoldStartOf("A");
  CheckQueue queue(collections_.DataLock());
  {
    // The block ends the hold on the collection before the test waits and removes sites.
    auto sites = collections_.Sites();
    for (auto& site : *sites) queue.Enqueue(*site, &holder);
  }
  ASSERT_TRUE(holder.WaitUntilHeld()) << "the check of A never started";
  collections_.RemoveSite(&a);
  collections_.RemoveSite(&b);
  holder.Release();
  // The queue is polled against a deadline, so a check that never ends becomes a failure that
  // names the number pending, not a test that hangs.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!queue.IsIdle() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(queue.IsIdle()) << "the checks never ended; still pending: " << queue.PendingCount();
  const Log log = recorder_.Take();
  int writes = 0;
  // A comparison adds 1 or 0, so this counts the requests to write.
  for (const std::string& entry : log) writes += entry == "write";
  // One request for each of the three checks, those of the two removed sites included.
  EXPECT_EQ(writes, 3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "updated C"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "updated A") + std::count(log.begin(), log.end(), "updated B"), 0);
}

// Check All and a silent run pass over a site whose server asked to wait: no request, no
// results, no command, and yet it counts as done, so that a silent run whose last site
// waits still ends. Get asks it all the same.
TEST_F(CheckCompletionTest, ASiteWhoseServerAskedToWaitIsPassedOverAndASilentRunStillEnds) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/a", HttpScript::Page("<b>story</b>"));
  Site& a = AddSite("A");
  Site& b = AddSite("B");
  Site& c = AddSite("C");
  for (Site* site : {&a, &b, &c}) {
    // The folded name gives "/a", "/b" and "/c", so the target of a request tells which site was
    // asked.
    site->DataUrl = server.Url("/" + FoldAscii(site->Name));
    site->Template = "<b>%i</b>";
    site->HeadlineTemplate = "%1%";
  }
  // An hour ahead is far more than the test can spend waiting, so B and C stay deferred to its
  // end.
  const auto later = static_cast<std::int64_t>(std::time(nullptr)) + 3600;
  b.Polite.NotBefore = later;
  c.Polite.NotBefore = later;
  recorder_.options = {false, "after"};
  completion_.SetSilentRun(true);
  CheckQueue queue(collections_.DataLock());
  const auto wait_idle = [&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!queue.IsIdle() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return queue.IsIdle();
  };
  {
    auto sites = collections_.Sites();
    for (auto& site : *sites) queue.Enqueue(*site, &completion_, CheckQueue::Deferred::PassOver);
  }
  ASSERT_TRUE(wait_idle());
  Log log = recorder_.Take();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "quit");
  EXPECT_EQ(std::count(log.begin(), log.end(), "updated A"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "updated B") + std::count(log.begin(), log.end(), "updated C"), 0);
  completion_.WriteResults(recorder_);
  // Three sites were queued but only one command starts: the two passed over left none waiting.
  EXPECT_EQ(recorder_.Take(), Log({"documents", "exec after"}));
  ASSERT_EQ(server.Requests().size(), 1u);
  // The timer waits a minute after each request; a site passed over made none.
  EXPECT_TRUE(a.LastRequested.has_value());
  EXPECT_FALSE(c.LastRequested.has_value());

  // Without this, finishing C, the last site, would ask to quit again.
  completion_.SetSilentRun(false);
  // No PassOver this time, so the server is asked although NotBefore still lies in the future.
  queue.Enqueue(c, &completion_);
  ASSERT_TRUE(wait_idle());
  // The request for "/a" from the first round is still in the list, so the one for C is at index
  // 1.
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[1].target, "/c");
  EXPECT_TRUE(c.LastRequested.has_value());
}

}  // namespace
