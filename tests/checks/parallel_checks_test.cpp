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
