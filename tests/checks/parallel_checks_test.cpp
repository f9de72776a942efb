#include "checks/parallel_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/refusing_address.h"
#include "tests/support/scripted_http_server.h"

// A slow check holds back no other: each job comes back as its check ends.
TEST(ParallelChecks, JobsComeBackAsTheirChecksEnd) {
#ifdef _WIN32
  // Measured under Wine: while one WinInet request waits for its answer, the requests of
  // the other threads to other servers wait too (all three here for the full 60 s).
  GTEST_SKIP() << "WinInet under Wine holds every request while one waits for its answer";
#endif
  ScriptedHttpServer slow;
  ScriptedHttpServer fast;
  ScriptedHttpServer other;
  RefusingAddress refusing;
  ASSERT_TRUE(slow.Listening() && fast.Listening() && other.Listening() && refusing.Bound());
  slow.Serve("/p", HttpScript().Head(200, "OK", {{"Content-Length", "11"}, {"Connection", "close"}}).Stall().Send(
                       "<b>slow</b>"));
  fast.Serve("/p", HttpScript::Page("<b>one</b>"));
  other.Serve("/p", HttpScript::Page("<b>two</b>"));
  std::vector<ParallelChecks::Job> jobs;
  for (const std::string& url : {slow.Url("/p"), fast.Url("/p"), refusing.Url("/p"), other.Url("/p")}) {
    auto job = std::make_unique<Site>();
    job->DataUrl = url;
    job->Template = "<b>%i</b>";
    job->HeadlineTemplate = "%1%";
    jobs.push_back(std::move(job));
  }
  const SiteId slow_id = jobs.front()->Id;

  ParallelChecks checks(std::move(jobs), {.Workers = 4});
  const auto found = [&](ParallelChecks::Job& job) {
    return job->Headlines.empty() ? job->Report.Fetch.Describe() : job->Headlines.front().Text;
  };
  std::vector<std::string> first_three;
  for (int i = 0; i < 3; ++i) {
    ParallelChecks::Job job;
    ASSERT_EQ(checks.Next(job, ParallelChecks::Clock::now() + std::chrono::minutes(2)), ParallelChecks::Wait::Finished);
    ASSERT_NE(job->Id, slow_id) << "the held check came back before the others";
    first_three.push_back(found(job));
  }
  std::sort(first_three.begin(), first_three.end());
  EXPECT_EQ(first_three, (std::vector<std::string>{"connection refused", "one", "two"}));

  slow.ReleaseStalls();
  ParallelChecks::Job job;
  ASSERT_EQ(checks.Next(job, ParallelChecks::Clock::now() + std::chrono::minutes(2)), ParallelChecks::Wait::Finished);
  EXPECT_EQ(job->Id, slow_id);
  EXPECT_EQ(found(job), "slow");
  EXPECT_EQ(checks.Next(job, ParallelChecks::Clock::now()), ParallelChecks::Wait::AllTaken);
}

// After Stop, a check that has not begun never downloads, and the finished ones are kept.
TEST(ParallelChecks, StopKeepsWhatFinished) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/p", HttpScript::Page("<b>one</b>"));
  std::vector<ParallelChecks::Job> jobs;
  for (int i = 0; i < 3; ++i) {
    auto job = std::make_unique<Site>();
    job->DataUrl = server.Url("/p");
    job->Template = "<b>%i</b>";
    job->HeadlineTemplate = "%1%";
    jobs.push_back(std::move(job));
  }
  ParallelChecks checks(std::move(jobs), {.Workers = 1});
  ParallelChecks::Job job;
  ASSERT_EQ(checks.Next(job, ParallelChecks::Clock::now() + std::chrono::minutes(2)), ParallelChecks::Wait::Finished);
  checks.Stop();
  const std::vector<ParallelChecks::Job> rest = checks.TakeFinished();
  ASSERT_LE(rest.size(), 2u);
  for (const auto& finished : rest) EXPECT_EQ(finished->Headlines.size(), 1u);
  EXPECT_EQ(checks.Next(job, ParallelChecks::Clock::now()), ParallelChecks::Wait::AllTaken);
}

namespace {

std::vector<ParallelChecks::Job> JobsFor(const std::vector<std::string>& urls) {
  std::vector<ParallelChecks::Job> jobs;
  for (const std::string& url : urls) {
    auto job = std::make_unique<Site>();
    job->DataUrl = url;
    job->Template = "<b>%i</b>";
    job->HeadlineTemplate = "%1%";
    jobs.push_back(std::move(job));
  }
  return jobs;
}

std::size_t TakeAll(ParallelChecks& checks) {
  std::size_t taken = 0;
  ParallelChecks::Job job;
  while (checks.Next(job, ParallelChecks::Clock::now() + std::chrono::minutes(2)) == ParallelChecks::Wait::Finished) {
    EXPECT_EQ(job->Report.Fetch.Describe(), "downloaded");
    ++taken;
  }
  return taken;
}

}  // namespace

// A few downloads at once from one server, as browsers keep, and never more.
TEST(ParallelChecks, AtMostPerServerChecksOfOneServerRunAtOnce) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  std::vector<std::string> urls;
  for (int i = 0; i < 7; ++i) {
    const std::string target = "/p" + std::to_string(i);
    server.Serve(target, HttpScript()
                             .Head(200, "OK", {{"Content-Length", "8"}, {"Connection", "close"}})
                             .Stall()
                             .Send("<b>x</b>"));
    urls.push_back(server.Url(target));
  }
  ParallelChecks::Limits limits;
  limits.Workers = 16;
  limits.PerServer = 3;
  ParallelChecks checks(JobsFor(urls), limits);
  StallsReleasedAtExit release(server);
  // Three are held at once in their stalls: the limit is reached...
  ASSERT_TRUE(server.WaitForRequests(3));
  server.ReleaseStalls();
  EXPECT_EQ(TakeAll(checks), urls.size());
  // ... and never passed, whatever the order the rest came in.
  EXPECT_EQ(server.MostAtOnce(), 3u);
}

TEST(ParallelChecks, RequestsToOneServerStartTheSpacingApartInTheirOrder) {
  ScriptedHttpServer one;
  ScriptedHttpServer other;
  ASSERT_TRUE(one.Listening() && other.Listening());
  for (const char* target : {"/p?1", "/p?2", "/p?3"}) one.Serve(target, HttpScript::Page("<b>x</b>"));
  other.Serve("/p", HttpScript::Page("<b>x</b>"));
  ParallelChecks::Limits limits;
  limits.ServerSpacing = std::chrono::milliseconds(300);
  const auto started = std::chrono::steady_clock::now();
  ParallelChecks checks(JobsFor({one.Url("/p?1"), one.Url("/p?2"), one.Url("/p?3"), other.Url("/p")}), limits);
  EXPECT_EQ(TakeAll(checks), 4u);
  const std::vector<RecordedRequest> requests = one.Requests();
  ASSERT_EQ(requests.size(), 3u);
  // A lower bound only, which holds however slow the machine is: the third request
  // could not start before two spacings had passed.
  EXPECT_GE(requests[2].received - started, std::chrono::milliseconds(600));
  EXPECT_EQ(requests[0].target, "/p?1");
  EXPECT_EQ(requests[1].target, "/p?2");
  EXPECT_EQ(requests[2].target, "/p?3");
  EXPECT_EQ(other.Requests().size(), 1u);
}
