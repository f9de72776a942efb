/*
 * Runs PageFetcher against a local scripted server to check that a download ends at its bounds on
 * size, time and headers, and that the report says why. Each table row scripts one answer, sets
 * the limits before the fetch, then compares the return value with the outcome in the report: true
 * goes with a complete page alone. Most rows start a server and a fetcher of their own, so nothing
 * carries over between them. Some expected outcomes depend on the platform, as WinInet is the
 * client on Windows.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "fetch/download_progress.h"
#include "fetch/page_fetcher.h"
#include "tests/support/refusing_address.h"
#include "tests/support/scripted_http_server.h"

using namespace std::chrono_literals;

namespace {

// Keeps the percents in the order they arrive. The lock lets the callback and the reader run on
// different threads.
class PercentRecorder : public DownloadProgress {
 public:
  void Downloaded(std::int32_t percent) override {
    std::lock_guard lock(mutex_);
    percents_.push_back(percent);
  }
  std::vector<std::int32_t> Percents() {
    std::lock_guard lock(mutex_);
    // A copy made under the lock, so the caller can walk it without holding the lock.
    return percents_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::int32_t> percents_;
};

}  // namespace

// 100 times the bytes received passes 2^32 at 42.9 MB.
TEST(PageFetchBounds, ProgressOfALargeBodyNeverWraps) {
  // At the end the product is 4,500,000,000. Kept in 32 bits it would wrap to 205,032,704, and the
  // last percent would read 4 instead of 100.
  constexpr std::size_t kSize = 45'000'000;
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/big", HttpScript::Page(std::string(kSize, 'x')));
  PercentRecorder progress;
  PageFetcher fetcher;
  fetcher.Listener = &progress;
  ASSERT_TRUE(fetcher.Fetch(server.Url("/big")));
  EXPECT_EQ(fetcher.DownloadedBody.size(), kSize);
  const std::vector<std::int32_t> percents = progress.Percents();
  // Calling back() on an empty list is undefined, so the test has to stop here if no event came.
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  for (std::size_t i = 1; i < percents.size(); ++i) {
    // The same percent twice in a row is allowed; only a step back fails.
    ASSERT_LE(percents[i - 1], percents[i]) << "progress went back after event " << i;
  }
}

// The bound has to hold whichever way the end of the body is made known: by a length, by a last
// chunk or by the close. It is inclusive, so 1000 bytes pass a bound of 1000 while 1500 do not.
TEST(PageFetchBounds, ABodyLargerThanTheBoundIsIncomplete) {
  const std::string body(1500, 'b');
  struct Case {
    const char* name;
    HttpScript script;
    bool complete;
  };
  const Case cases[] = {
      {"announced larger", HttpScript::Page(body), false},
      {"chunked, no length", HttpScript().Head(200, "OK", {{"Transfer-Encoding", "chunked"}}).Chunk(body).LastChunk(),
       false},
      {"no length, ends at the close", HttpScript().Head(200, "OK", {{"Connection", "close"}}).Send(body), false},
      {"exactly the bound", HttpScript::Page(std::string(1000, 'b')), true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listening());
    server.Serve("/page", test.script);
    PageFetcher fetcher;
    fetcher.Limits.MaxBodyBytes = 1000;
    EXPECT_EQ(fetcher.Fetch(server.Url("/page")), test.complete);
  }
}

TEST(PageFetchBounds, ADownloadStillRunningAtItsTimeBoundIsIncomplete) {
  // A byte every 50 ms for 20 s, and a body that stalls after its first byte.
  HttpScript drip;
  // Data keeps coming here, so a limit on the silence between two bytes would not end it. The 300
  // ms below must cover the whole download.
  drip.Head(200, "OK", {{"Content-Length", "400"}});
  for (int i = 0; i < 400; ++i) drip.Send("x").Pause(50ms);
  HttpScript stall = HttpScript().Head(200, "OK", {{"Content-Length", "2"}}).Send("x").Stall().Send("y");
  // The scripts are taken by address, which lets the trace tell them apart by comparing pointers.
  for (const HttpScript* script : {&drip, &stall}) {
    SCOPED_TRACE(script == &drip ? "drip" : "stall");
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listening());
    server.Serve("/slow", *script);
    PageFetcher fetcher;
    fetcher.Limits.MaxDownloadTime = 300ms;
    EXPECT_FALSE(fetcher.Fetch(server.Url("/slow")));
    EXPECT_LT(fetcher.DownloadedBody.size(), 400u);
  }
}

// A head that never ends, or one larger than any page needs, ends the check: as too large
// where the client sees its size, else at the time bound (WinInet sees nothing before
// HttpSendRequestA returns, and Wine takes minutes over 200,000 header lines). Either way
// the next check starts at once, while the request left behind still runs.
TEST(PageFetchBounds, AHeadThatNeverEndsOrIsTooLargeEndsTheCheck) {
#ifdef _WIN32
  constexpr bool kWinInet = true;
#else
  constexpr bool kWinInet = false;
#endif
  using Outcome = FetchReport::Outcome;
  std::string many_lines;
  // Counting from 1,000,000 keeps the numbers at seven digits, so each line has 21 bytes and the
  // head comes to about 4.2 MB.
  for (int i = 0; i < 200'000; ++i) many_lines += "X-Filler-" + std::to_string(1'000'000 + i) + ": a\r\n";
  // The opposite shape: few lines, but about 4,000 bytes in each.
  std::string wide_lines;
  for (int i = 0; i < 300; ++i) wide_lines += "X-Wide-" + std::to_string(i) + ": " + std::string(4000, 'w') + "\r\n";
  // Ends without the blank line that closes a head, so that each row can append its own headers.
  const std::string status = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
  struct Case {
    const char* name;
    HttpScript script;
    Outcome outcome;
  };
  const Case cases[] = {
      {"200,000 header lines", HttpScript().Send(status + many_lines + "\r\nok"),
       kWinInet ? Outcome::TimedOut : Outcome::HeadersTooLarge},
      {"a header line that never ends", HttpScript().Send(status + "X-Long: " + std::string(200'000, 'a')).Stall(),
       kWinInet ? Outcome::TimedOut : Outcome::HeadersTooLarge},
      {"1.2 MB of headers in 300 lines", HttpScript().Send(status + wide_lines + "\r\nok"), Outcome::HeadersTooLarge},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listening());
    server.Serve("/page", test.script);
    // Served by the same server, to show that a new fetcher gets its page right after the first
    // was given up.
    server.Serve("/next", HttpScript::Page("next"));
    PageFetcher fetcher;
    fetcher.Limits.MaxDownloadTime = 5s;
    EXPECT_FALSE(fetcher.Fetch(server.Url("/page")));
    EXPECT_EQ(fetcher.Report.Result, test.outcome) << fetcher.Report.Describe();
    // The body must stay empty even where the script sends "ok" after its headers.
    EXPECT_EQ(fetcher.DownloadedBody, "");
    PageFetcher next;
    EXPECT_TRUE(next.Fetch(server.Url("/next")));
    EXPECT_EQ(next.DownloadedBody, "next");
  }
  PageFetcher fetcher;
  // The words follow from Result, so they can be checked without a download.
  fetcher.Report.Result = Outcome::HeadersTooLarge;
  EXPECT_EQ(fetcher.Report.Describe(), "the answer was too large");
}

// The report says why a download gave no page, in the words the headless run prints.
TEST(PageFetchReport, SaysWhyADownloadGaveNoPage) {
  using Outcome = FetchReport::Outcome;
  struct Case {
    const char* name;
    HttpScript script;
    Outcome outcome;
    const char* words;
  };
  const Case cases[] = {
      {"complete", HttpScript::Page("abc"), Outcome::Complete, "downloaded"},
      {"not found", HttpScript::Page("gone", 404), Outcome::HttpStatus, "HTTP 404"},
      {"unavailable", HttpScript::Page("busy", 503), Outcome::HttpStatus, "HTTP 503"},
      {"cut short", HttpScript().Head(200, "OK", {{"Content-Length", "10"}}).Send("abc"), Outcome::CutShort,
       "the answer was cut short"},
      {"too large", HttpScript::Page(std::string(2000, 'x')), Outcome::TooLarge, "the page is too large"},
      {"stalls", HttpScript().Head(200, "OK", {{"Content-Length", "2"}}).Send("x").Stall().Send("y"),
       Outcome::TimedOut, "timed out"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listening());
    server.Serve("/page", test.script);
    PageFetcher fetcher;
    // The limits apply to all rows, and the short answers stay well inside them. The 2000-byte
    // page passes the size bound, and the stalled one waits out the 300 ms.
    fetcher.Limits.MaxBodyBytes = 1000;
    fetcher.Limits.MaxDownloadTime = 300ms;
    EXPECT_EQ(fetcher.Fetch(server.Url("/page")), test.outcome == Outcome::Complete);
    EXPECT_EQ(fetcher.Report.Result, test.outcome);
    EXPECT_EQ(fetcher.Report.Describe(), test.words);
  }

  RefusingAddress refusing;
  ASSERT_TRUE(refusing.Bound());
  // One fetcher makes all the calls below, so each call has to replace the report left by the one
  // before.
  PageFetcher fetcher;
  EXPECT_FALSE(fetcher.Fetch(refusing.Url("/page")));
  EXPECT_EQ(fetcher.Report.Describe(), "connection refused");
  // The address is turned down for its scheme, so the words must not speak of a failed connection.
  EXPECT_FALSE(fetcher.Fetch("ftp://127.0.0.1/page"));
  EXPECT_EQ(fetcher.Report.Describe(), "not an http or https address");
  EXPECT_FALSE(fetcher.Fetch(""));
  EXPECT_EQ(fetcher.Report.Describe(), "no address");
  // Set before the call, the flag must win over the refusal that the same address gave above.
  fetcher.Cancel = true;
  EXPECT_FALSE(fetcher.FetchUnlessCancelled(refusing.Url("/page")));
  EXPECT_EQ(fetcher.Report.Describe(), "aborted");
}
