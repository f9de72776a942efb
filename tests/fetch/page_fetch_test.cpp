/*
 * Drives the page fetcher against a scripted server in the same process and compares what it kept
 * with what the script sent. A test serves a script under a path, fetches that path through the
 * server's own address, then reads the body, the content type and the percentages on one side and
 * the recorded requests on the other. Scripts that stall hold the server between two pieces, which
 * makes the order of events certain without timing. The session test at the end relies on counters
 * that outlive a single test, so it compares differences and needs no site left alive.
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

#include "fetch/download_progress.h"
#include "fetch/http_session.h"
#include "fetch/http_transport.h"
#include "fetch/page_fetcher.h"
#include "engine/site.h"
#include "tests/support/refusing_address.h"
#include "tests/support/scripted_http_server.h"

using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// Collects the percentages of a fetch; can wait for one of them. Given a
// server, it lets one of its stalls go after each percentage: a script that stalls
// between pieces then sends the next piece only once the last one has been counted.
class ProgressRecorder : public DownloadProgress {
 public:
  explicit ProgressRecorder(ScriptedHttpServer* release_after_each = nullptr) : server_(release_after_each) {}

  // The number is stored before the stall is let go, so the percentage of the next piece can't get
  // in front of it. The inner block gives the mutex back first, so the server is never called with
  // it held.
  void Downloaded(std::int32_t percent) override {
    {
      std::lock_guard lock(mutex_);
      percents_.push_back(percent);
      changed_.notify_all();
    }
    if (server_ != nullptr) server_->ReleaseOneStall();
  }
  // Looks through the whole list, so a percentage that came before the call counts too. Gives
  // false when 30 seconds pass without it, which lets a test fail instead of hanging.
  bool WaitFor(std::int32_t percent) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] {
      return std::find(percents_.begin(), percents_.end(), percent) != percents_.end();
    });
  }
  // Returns a copy taken under the lock, since a fetch on another thread may still be adding to
  // the list.
  std::vector<std::int32_t> Percents() {
    std::lock_guard lock(mutex_);
    return percents_;
  }

 private:
  // Not owned, and null when stalls are to stay held. The server has to outlive the fetch that
  // reports here.
  ScriptedHttpServer* server_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::int32_t> percents_;
};

// Runs through 26 characters from first and starts over: Letters(1000, 'a') ends in 'l', as 999 %
// 26 is 11. Pieces that are lost or swapped therefore change the text, which a run of one letter
// would not show.
std::string Letters(std::size_t count, char first) {
  std::string text(count, first);
  for (std::size_t i = 0; i < count; ++i) text[i] = static_cast<char>(first + i % 26);
  return text;
}

// What one script must lead to: complete is the result of Fetch, text the body it leaves, which
// may be a part of the page when complete is false, and progress the exact percentages in order.
struct FetchCase {
  const char* name;
  HttpScript script;
  bool complete;
  std::string text;
  std::vector<std::int32_t> progress;
};

}  // namespace

TEST(PageFetch, BodiesEndCompleteOrIncompleteWithTheirProgress) {
  const std::string first = Letters(1000, 'a');
  const std::string second = Letters(1000, 'A');
  // Percentages need an announced length: 1000 of 2000 bytes give 50, and 4 of 10 give 40, while
  // the chunked body and the one ended by closing give none. A body cut short keeps what came but
  // counts as incomplete. The s suffix matters for the bodies with zero bytes, because a plain
  // literal turned into a string would end at the first zero.
  const FetchCase cases[] = {
      {"length announced, body in two pieces",
       HttpScript().Head(200, "OK", {{"Content-Length", "2000"}}).Send(first).Stall().Send(second),
       true, first + second, {50, 100}},
      {"chunked, no length",
       HttpScript()
           .Head(200, "OK", {{"Transfer-Encoding", "chunked"}})
           .Chunk("first ")
           .Pause(200ms)
           .Chunk("second")
           .LastChunk(),
       true, "first second", {}},
      {"no length, the body ends when the server closes",
       HttpScript().Head(200, "OK", {{"Connection", "close"}}).Send("all ").Pause(200ms).Send("of it"),
       true, "all of it", {}},
      // An answer that is not 2xx is no page: nothing of its body is taken.
      {"404 with a body", HttpScript::Page("<p>gone</p>", 404), false, "", {}},
      {"503 with a body", HttpScript::Page("<p>later</p>", 503), false, "", {}},
      {"500 without a length",
       HttpScript().Head(500, "Internal Server Error", {{"Connection", "close"}}).Send("oops"), false, "", {}},
      {"any 2xx is a page", HttpScript::Page("made", 201), true, "made", {100}},
      {"empty body", HttpScript::Page(""), true, "", {}},
      {"closed before the announced length",
       HttpScript().Head(200, "OK", {{"Content-Length", "2000"}}).Send(first).Pause(200ms).Close(),
       false, first, {50}},
      {"closed right after the head",
       HttpScript().Head(200, "OK", {{"Content-Length", "10"}}).Close(), false, "", {}},
      // Zero bytes too: a page in UTF-16 is half zero bytes; the decoding drops them later.
      {"zero bytes are kept with the rest",
       HttpScript()
           .Head(200, "OK", {{"Content-Length", "10"}})
           .Send("ab\0c"s)
           .Stall()
           .Send("\0\0de\0f"s),
       true, "ab\0c\0\0de\0f"s, {40, 100}},
      {"a body of zero bytes only", HttpScript::Page("\0\0\0"s), true, "\0\0\0"s, {100}},
  };
  for (const FetchCase& test : cases) {
    SCOPED_TRACE(test.name);
    // Server, recorder and fetcher are new for each case, so no stall, percentage or body carries
    // over. The server is declared first and so is destroyed last, after the recorder that points
    // to it.
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listening());
    server.Serve("/page", test.script);
    ProgressRecorder progress(&server);
    PageFetcher fetcher;
    fetcher.Listener = &progress;
    EXPECT_EQ(fetcher.Fetch(server.Url("/page")), test.complete);
    EXPECT_EQ(fetcher.DownloadedBody, test.text);
    EXPECT_EQ(progress.Percents(), test.progress);
  }
}

TEST(PageFetch, AddressesThatCannotBeOpenedLeaveTheDownloadIncomplete) {
  const RefusingAddress refusing;
  ASSERT_TRUE(refusing.Bound()) << "no port to refuse on 127.0.0.1";
  const std::string refused = refusing.Url("/page");
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  // This page exists so that an ftp address wrongly asked for over HTTP would reach a live server
  // and show up among its requests.
  server.Serve("/page", HttpScript::Page("never fetched"));
  const std::string urls[] = {
      "http://",
      refused,
      "",
      "not an address",
      "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/page",
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    ProgressRecorder progress;
    PageFetcher fetcher;
    fetcher.Listener = &progress;
    // Old text is put in to show that Fetch empties the body even when the address can't be
    // opened.
    fetcher.DownloadedBody = "left from before";
    EXPECT_FALSE(fetcher.Fetch(url));
    EXPECT_EQ(fetcher.DownloadedBody, "");
    EXPECT_TRUE(progress.Percents().empty());
  }
  for (const RecordedRequest& request : server.Requests())
    ADD_FAILURE() << "the server was asked for " << request.target;
}

TEST(PageFetch, RequestIsAPlainGetWithTheAgentTextAndNoCache) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/news/today.html?section=2&b=a%20b", HttpScript::Page("ok"));
  PageFetcher fetcher;
  ASSERT_TRUE(fetcher.Fetch(server.Url("/news/today.html?section=2&b=a%20b")));

  const std::vector<RecordedRequest> requests = server.Requests();
  // Must stop the test on failure, as the first element is read right after. It also shows that
  // one fetch makes a single request.
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& request = requests[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/news/today.html?section=2&b=a%20b");
  EXPECT_EQ(request.version, "HTTP/1.1");
  EXPECT_EQ(request.Header("User-Agent"), "Tarvo Brindlewick Downloader/1.0 (tarvo.example)");
  EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
  EXPECT_EQ(request.Header("Accept"), "*/*");
  EXPECT_EQ(request.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(request.Header("Pragma"), "no-cache");
  // Header gives an optional, so this checks that the field is absent, not merely empty: the GET
  // carries no body.
  EXPECT_EQ(request.Header("Content-Length"), std::nullopt);
}

TEST(PageFetch, AddressReachesTheServerAsWinInetSendsIt) {
  struct Case {
    const char* typed;
    const char* sent;
  };
  // An empty path becomes "/", the fragment stays behind, and dot segments are resolved: in
  // /a/../b/./c the ".." takes away "a" and the "." vanishes, leaving /b/c. A bare space is
  // escaped, but escapes already there are left alone, so %41 doesn't turn into A.
  const Case cases[] = {
      {"", "/"},
      {"/page?q=1#part", "/page?q=1"},
      {"/a/../b/./c", "/b/c"},
      {"/my page.html", "/my%20page.html"},
      {"/x%20y?a=%41", "/x%20y?a=%41"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.typed);
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listening());
    server.Serve(test.sent, HttpScript::Page("ok"));
    PageFetcher fetcher;
    EXPECT_TRUE(fetcher.Fetch(server.Url(test.typed)));
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, test.sent);
  }
}

TEST(PageFetch, RedirectsAreFollowedUpToTheirLimit) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  // The redirect has a body of its own, five bytes as announced, so a fetch that kept it would not
  // end with exactly "the page".
  auto redirect = [](int status, const std::string& location) {
    return HttpScript().Head(status, "Moved", {{"Location", location}, {"Content-Length", "5"}}).Send("moved");
  };
  server.Serve("/old", redirect(301, "/older"));
  server.Serve("/older", redirect(302, server.Url("/new")));
  server.Serve("/new", HttpScript::Page("the page"));
  server.Serve("/no-location", HttpScript().Head(302, "Found", {{"Content-Length", "4"}}).Send("here"));
  // Points at the port of this same server, so following it over HTTP would add a second /new to
  // the recorded targets.
  server.Serve("/to-ftp", redirect(302, "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/new"));
  // Builds a chain in which each /loopN redirects to the next, from 0 to the limit, with the page
  // one step behind. Starting at /loop0 takes one redirect too many. Starting at /last-allowed
  // skips /loop0 and /loop1 but adds its own redirect, which makes exactly the limit: were it 10,
  // /last-allowed and /loop2 to /loop10 would be the ten.
  for (int hop = 0; hop <= HttpTransport::kMaxRedirects; ++hop) {
    server.Serve("/loop" + std::to_string(hop), redirect(307, "/loop" + std::to_string(hop + 1)));
  }
  server.Serve("/loop" + std::to_string(HttpTransport::kMaxRedirects + 1), HttpScript::Page("too far"));
  server.Serve("/last-allowed", redirect(308, "/loop2"));

  // One fetcher serves the whole test, so the empty bodies below also prove that the page of an
  // earlier fetch is dropped.
  PageFetcher fetcher;
  EXPECT_TRUE(fetcher.Fetch(server.Url("/old")));
  EXPECT_EQ(fetcher.DownloadedBody, "the page");
  // A redirect that names no place is an answer that is not 2xx.
  EXPECT_FALSE(fetcher.Fetch(server.Url("/no-location")));
  EXPECT_EQ(fetcher.DownloadedBody, "");
  // Only the web's own schemes are followed.
  EXPECT_FALSE(fetcher.Fetch(server.Url("/to-ftp")));
  EXPECT_EQ(fetcher.DownloadedBody, "");
  // kMaxRedirects redirects reach the page; one more does not.
  EXPECT_TRUE(fetcher.Fetch(server.Url("/last-allowed")));
  EXPECT_EQ(fetcher.DownloadedBody, "too far");
  EXPECT_FALSE(fetcher.Fetch(server.Url("/loop0"))) << fetcher.DownloadedBody;

  std::vector<std::string> targets;
  for (const RecordedRequest& request : server.Requests()) targets.push_back(request.target);
  std::vector<std::string> expected = {"/old", "/older", "/new", "/no-location", "/to-ftp", "/last-allowed"};
  // The allowed chain enters at /loop2 and ends with the page itself. The refused one stops after
  // /loop at the limit: that answer is fetched, but the place it names is never asked for.
  for (int hop = 2; hop <= HttpTransport::kMaxRedirects + 1; ++hop) expected.push_back("/loop" + std::to_string(hop));
  for (int hop = 0; hop <= HttpTransport::kMaxRedirects; ++hop) expected.push_back("/loop" + std::to_string(hop));
  EXPECT_EQ(targets, expected);
}

TEST(PageFetch, TheContentTypeIsThatOfTheAnswerAfterItsRedirects) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  // Carries a different charset from the final page, so taking the type from the first answer
  // would be noticed.
  server.Serve("/moved", HttpScript()
                             .Head(302, "Found", {{"Location", "/page"}, {"Content-Type", "text/html; charset=koi8-r"},
                                                  {"Content-Length", "0"}}));
  server.Serve("/page", HttpScript()
                            .Head(200, "OK", {{"Content-Type", "text/html;  charset=\"windows-1251\" "},
                                              {"Content-Length", "4"}, {"Connection", "close"}})
                            .Send("\xCF\xF0\xE8\xE2"));
  server.Serve("/plain", HttpScript::Page("no type"));
  PageFetcher fetcher;
  ASSERT_TRUE(fetcher.Fetch(server.Url("/moved")));
  // The blank after the closing quote is trimmed, while the two blanks inside the value stay as
  // sent.
  EXPECT_EQ(fetcher.ContentType, "text/html;  charset=\"windows-1251\"");
  EXPECT_EQ(fetcher.DownloadedBody, "\xCF\xF0\xE8\xE2");
  ASSERT_TRUE(fetcher.Fetch(server.Url("/plain")));
  // The same fetcher had a type from the fetch before; an answer without one must not leave it
  // standing.
  EXPECT_EQ(fetcher.ContentType, "");
}

TEST(PageFetch, LargeBodyArrivesWhole) {
  const std::size_t size = 20u << 20;
  std::string body = Letters(size, 'a');
  // 4099 is a multiple neither of 26 nor of a usual buffer size, so the line breaks fall at
  // shifting places in the alphabet and a block that is repeated or moved changes the text.
  for (std::size_t i = 0; i < size; i += 4099) body[i] = '\n';
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/big", HttpScript::Page(body));
  ProgressRecorder progress;
  PageFetcher fetcher;
  fetcher.Listener = &progress;
  ASSERT_TRUE(fetcher.Fetch(server.Url("/big")));
  EXPECT_EQ(fetcher.DownloadedBody.size(), size);
  // Compared as a plain condition, so a mismatch doesn't print two strings of 20 MB each.
  EXPECT_TRUE(fetcher.DownloadedBody == body);
  const std::vector<std::int32_t> percents = progress.Percents();
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  // How the body splits into reads isn't fixed, so the exact list can't be known. It must not go
  // backwards, though repeats would pass.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
}

TEST(PageFetch, ProgressIsRoundedDown) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/page", HttpScript()
                            .Head(200, "OK", {{"Content-Length", "3"}})
                            .Send("a")
                            .Stall()
                            .Send("b")
                            .Stall()
                            .Send("c"));
  ProgressRecorder progress(&server);
  PageFetcher fetcher;
  fetcher.Listener = &progress;
  EXPECT_TRUE(fetcher.Fetch(server.Url("/page")));
  // Two of three bytes are 66.67 percent, which must give 66 and not 67. The stalls keep the three
  // letters from arriving in one read.
  EXPECT_EQ(progress.Percents(), (std::vector<std::int32_t>{33, 66, 100}));
}

TEST(PageFetch, CancelEndsAStalledDownloadAtTheNextPoll) {
  const std::string first = Letters(1000, 'a');
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/stall",
               HttpScript().Head(200, "OK", {{"Content-Length", "2000"}}).Send(first).Stall().Send(first));
  // Made without the server, so reporting 50 doesn't let the stall go and the download really
  // hangs.
  ProgressRecorder progress;
  PageFetcher fetcher;
  fetcher.Listener = &progress;
  auto fetched = std::async(std::launch::async, [&] { return fetcher.Fetch(server.Url("/stall")); });
  // Declared after the future so that it is destroyed before it. A future from std::async waits
  // for its thread in its destructor, and with the stall still held a failed assertion above the
  // cancel could leave the test waiting there.
  const StallsReleasedAtExit release(server);
  ASSERT_TRUE(progress.WaitFor(50)) << "the first half never arrived";
  // Seeing 50 only proves that the first piece arrived; the server may not have come to its stall
  // yet.
  ASSERT_TRUE(server.WaitForStall()) << "the server never reached its stall";
  // Both transports end the wait at once: the stalled read is never let go.
  fetcher.CancelDownload();
  ASSERT_EQ(fetched.wait_for(30s), std::future_status::ready) << "the cancel did not end the stalled download";
  EXPECT_FALSE(fetched.get());
  EXPECT_TRUE(fetcher.Cancel);
}

TEST(PageFetch, CancelBeforeTheStartIsKeptOnlyWhenAsked) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/page", HttpScript::Page("body"));
  PageFetcher fetcher;
  fetcher.Cancel = true;
  // This call respects a cancel that is already set and returns without sending a request, whereas
  // Fetch starts afresh.
  EXPECT_FALSE(fetcher.FetchUnlessCancelled(server.Url("/page")));
  EXPECT_TRUE(server.Requests().empty());
  // Fetch clears a cancel left from an earlier download.
  EXPECT_TRUE(fetcher.Fetch(server.Url("/page")));
  EXPECT_EQ(fetcher.DownloadedBody, "body");
}

TEST(PageFetch, LastSiteGoneClosesTheSessionAndTheNextDownloadOpensANewOne) {
  // The count spans the whole process, so a site left over elsewhere would keep the session open
  // and spoil the checks below.
  ASSERT_EQ(HttpSessionUse::Count(), 0) << "a site object of another test is still alive";
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/page", HttpScript::Page("body"));
  std::uint64_t opened = 0;
  {
    Site site;
    const Site copy(site);
    // A copied site counts as a user of its own, so the session isn't closed while either of the
    // two lives.
    EXPECT_EQ(HttpSessionUse::Count(), 2);
    ASSERT_TRUE(site.Fetcher.Fetch(server.Url("/page")));
    opened = HttpTransport::SessionsOpened();
    // Earlier tests in the same run may have opened sessions too, so the total has no fixed value
    // here. It is kept outside the block for the comparisons made once the sites are gone.
    EXPECT_GE(opened, 1u);
    Site other(copy);
    ASSERT_TRUE(other.Fetcher.Fetch(server.Url("/page")));
    EXPECT_EQ(HttpTransport::SessionsOpened(), opened) << "the session is shared while sites live";
  }
  EXPECT_EQ(HttpSessionUse::Count(), 0);
  Site site;
  EXPECT_EQ(HttpTransport::SessionsOpened(), opened) << "only a download opens a session";
  ASSERT_TRUE(site.Fetcher.Fetch(server.Url("/page")));
  EXPECT_EQ(HttpTransport::SessionsOpened(), opened + 1);
}
