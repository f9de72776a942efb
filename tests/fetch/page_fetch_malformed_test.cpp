#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "fetch/page_fetcher.h"
#include "tests/support/scripted_http_server.h"

using namespace std::chrono_literals;

namespace {

#ifdef _WIN32
constexpr bool kWinInet = true;
#else
constexpr bool kWinInet = false;
#endif

using Outcome = FetchReport::Outcome;

HttpScript Chunked() { return HttpScript().Head(200, "OK", {{"Transfer-Encoding", "chunked"}}); }

}  // namespace

// An answer cut short or malformed must never be taken for the page: parsed, it would
// replace the site's headlines with what little came and lose their read marks.
TEST(PageFetchMalformed, CutOrMalformedAnswersAreNeverAPage) {
  struct Case {
    const char* name;
    HttpScript script;
    Outcome outcome;
    // Where WinInet under Wine hands the answer over as a whole body, and no call tells
    // it from one (measured: the last InternetQueryDataAvailable and InternetReadFile
    // succeed with 0 bytes and error 0, every request option and query reads the same as
    // after a whole body): what it gives instead. The reason is given with each case.
    std::optional<Outcome> wine_gap = std::nullopt;
  };
  const Case cases[] = {
      // Wine's chunk reader ends the body at the server's close as if the last chunk had come.
      {"chunked, closed before the last chunk", Chunked().Chunk("first ").Pause(100ms).Close(), Outcome::CutShort,
       Outcome::Complete},
      {"chunked, closed inside a chunk larger than the data", Chunked().Chunk("first ").Send("ffff\r\nabc"),
       Outcome::CutShort, Outcome::Complete},
      // Wine skips what is not a hexadecimal digit, so "zz" reads as 0: the last chunk.
      {"chunk size zz", Chunked().Chunk("first ").Send("zz\r\nmore\r\n").LastChunk(), Outcome::CutShort,
       Outcome::Complete},
      // Wine reads the size in 32 bits: 2^64 wraps to 0, the last chunk.
      {"chunk size 2^64", Chunked().Chunk("first ").Send("10000000000000000\r\nabc\r\n").LastChunk(),
       Outcome::CutShort, Outcome::Complete},
      // Read as a 32-bit number (Wine's query fails on it), the length would be unknown or
      // 10, and the 10 bytes a whole page.
      {"Content-Length above 32 bits",
       HttpScript().Head(200, "OK", {{"Content-Length", "4294967306"}}).Send("0123456789"), Outcome::TooLarge},
      {"Content-Length above 64 bits",
       HttpScript().Head(200, "OK", {{"Content-Length", "99999999999999999999999"}}).Send("0123456789"),
       Outcome::TooLarge},
      {"Content-Length far larger than what came",
       HttpScript().Head(200, "OK", {{"Content-Length", "1000000"}}).Send("0123456789"), Outcome::CutShort},
      // Wine takes the close for the end of the head and the empty rest for the body.
      {"a header line cut by the close", HttpScript().Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nX-Long: abc"),
       Outcome::Failed, Outcome::Complete},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listening());
    server.Serve("/page", test.script);
    PageFetcher fetcher;
    const Outcome expected = kWinInet && test.wine_gap ? *test.wine_gap : test.outcome;
    EXPECT_EQ(fetcher.Fetch(server.Url("/page")), expected == Outcome::Complete);
    EXPECT_EQ(fetcher.Report.Result, expected) << fetcher.Report.Describe();
  }
}
