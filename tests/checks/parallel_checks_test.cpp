#include "checks/parallel_checks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/refusing_address.h"
#include "tests/support/scripted_http_server.h"

TEST(ParallelChecks, HostOfNamesTheServer) {
  const struct {
    const char* url;
    const char* host;
  } cases[] = {
      {"http://Example.COM/a/b?c", "example.com"},
      {"https://user:pw@host:8080/x", "host:8080"},
      {"http://127.0.0.2:81", "127.0.0.2:81"},
      {"http://host?q=/x", "host"},
      {"http://host#frag", "host"},
      {"host/path", "host"},
      {"http://", ""},
  };
  for (const auto& test : cases) EXPECT_EQ(ParallelChecks::HostOf(test.url), test.host) << test.url;
}

// Whatever order the checks end in, the jobs come back in the order given, each checked.
TEST(ParallelChecks, JobsComeBackInOrderChecked) {
  ScriptedHttpServer first;
  ScriptedHttpServer second;
  RefusingAddress refusing;
  ASSERT_TRUE(first.Listening() && second.Listening() && refusing.Bound());
  first.Serve("/p", HttpScript::Page("<b>one</b>"));
  second.Serve("/p", HttpScript::Page("<b>two</b>"));
  std::vector<ParallelChecks::Job> jobs;
  for (const std::string& url : {first.Url("/p"), refusing.Url("/p"), second.Url("/p"), first.Url("/p")}) {
    auto job = std::make_unique<Site>();
    job->DataUrl = url;
    job->Template = "<b>%i</b>";
    job->HeadlineTemplate = "%1%";
    jobs.push_back(std::move(job));
  }
  std::vector<SiteId> ids;
  for (const auto& job : jobs) ids.push_back(job->Id);

  ParallelChecks checks(std::move(jobs), 4);
  std::vector<std::string> found;
  for (std::size_t i = 0;; ++i) {
    ParallelChecks::Job job;
    const auto wait = checks.Next(job, ParallelChecks::Clock::now() + std::chrono::minutes(2));
    if (wait == ParallelChecks::Wait::AllTaken) break;
    ASSERT_EQ(wait, ParallelChecks::Wait::Finished);
    ASSERT_LT(i, ids.size());
    EXPECT_EQ(job->Id, ids[i]);
    found.push_back(job->Headlines.empty() ? job->Report.Fetch.Describe() : job->Headlines.front().Text);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"one", "connection refused", "two", "one"}));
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
  ParallelChecks checks(std::move(jobs), 1);
  ParallelChecks::Job job;
  ASSERT_EQ(checks.Next(job, ParallelChecks::Clock::now() + std::chrono::minutes(2)), ParallelChecks::Wait::Finished);
  checks.Stop();
  const std::vector<ParallelChecks::Job> rest = checks.TakeFinished();
  ASSERT_LE(rest.size(), 2u);
  for (const auto& finished : rest) EXPECT_EQ(finished->Headlines.size(), 1u);
  EXPECT_EQ(checks.Next(job, ParallelChecks::Clock::now()), ParallelChecks::Wait::AllTaken);
}
