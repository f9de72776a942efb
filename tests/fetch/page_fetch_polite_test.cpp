/*
 * Checks the parts of a fetch that spare a server: asking whether a page has changed, keeping the
 * wait a busy server asks for, and taking compressed bodies. Each row scripts an answer on a local
 * server, sets up a PageFetcher and fetches once. The tests then read the report, the body and,
 * where it matters, the request the server recorded. The compression tests build their bodies from
 * generated text, so the decoded result can be compared byte for byte. What WinInet does
 * differently is kept in the _WIN32 branches.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "fetch/download_progress.h"
#include "fetch/page_fetcher.h"
#include "fetch/retry_after.h"
#include "tests/support/compressed_bodies.h"
#include "tests/support/scripted_http_server.h"

#if TARVO_TEST_BROTLI
#include <brotli/encode.h>
#endif

using namespace std::chrono_literals;
namespace cb = compressed_bodies;

namespace {

// Collects the percents under a lock, so that the fetch may report from another thread while the
// test reads a copy.
class Percents : public DownloadProgress {
 public:
  void Downloaded(std::int32_t percent) override {
    std::lock_guard lock(mutex_);
    seen_.push_back(percent);
  }
  std::vector<std::int32_t> Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::int32_t> seen_;
};

// Content-Length is the size of the body as sent, still encoded, and not of the text it decodes
// to.
HttpScript Encoded(const std::string& encoding, const std::string& body, int status = 200) {
  return HttpScript()
      .Head(status, "OK", {{"Content-Encoding", encoding}, {"Content-Length", std::to_string(body.size())}})
      .Send(body);
}

// Builds list markup in which each link holds the offset where its line starts. The text is
// therefore the same on each run, but not one line repeated, which would compress to almost
// nothing.
std::string Page(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "<li><a href=\"/item/" + std::to_string(text.size()) + "\">Item</a></li>\n";
  // The last line may run past the size, so the excess is cut off, if need be in the middle of a
  // tag.
  text.resize(size);
  return text;
}

}  // namespace

// A 304 makes Fetch return false although nothing went wrong: there is no new body to parse. A
// caller has to look for Unchanged in the report to tell it from a failure.
TEST(PageFetchConditional, AskedValidatorsGoOutAndA304IsThePageAsBefore) {
  struct Case {
    const char* name;
    PageValidators asked;
    int status;
    FetchReport::Outcome outcome;
    const char* words;
  };
  using Outcome = FetchReport::Outcome;
  const Case cases[] = {
      {"both validators, 304", {"\"v1\"", "Tue, 15 Nov 1994 12:45:26 GMT"}, 304, Outcome::Unchanged, "unchanged"},
      {"an ETag alone, 304", {"W/\"x\"", ""}, 304, Outcome::Unchanged, "unchanged"},
      {"a date alone, 304", {"", "Tue, 15 Nov 1994 12:45:26 GMT"}, 304, Outcome::Unchanged, "unchanged"},
      {"asked, and the page came", {"\"v1\"", ""}, 200, Outcome::Complete, "downloaded"},
      // Only a server that was asked may say the page is as it was.
      {"a 304 nobody asked for", {}, 304, Outcome::HttpStatus, "HTTP 304 without a page"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listening());
    // The 304 carries a new ETag but no date, while the 200 carries both, so the checks below can
    // tell which answer the stored validators came from.
    HttpScript script = test.status == 304
                            ? HttpScript().Head(304, "Not Modified", {{"ETag", "\"v2\""}})
                            : HttpScript().Head(200, "OK", {{"Content-Length", "4"}, {"ETag", "\"v2\""},
                                                           {"Last-Modified", "Wed, 16 Nov 1994 08:00:00 GMT"}})
                                  .Send("page");
    server.Serve("/page", script);
    PageFetcher fetcher;
    fetcher.AskIfChanged = test.asked;
    EXPECT_EQ(fetcher.Fetch(server.Url("/page")), test.outcome == Outcome::Complete);
    EXPECT_EQ(fetcher.Report.Result, test.outcome);
    EXPECT_EQ(fetcher.Report.Describe(), test.words);

    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // An empty validator must leave its header out altogether, as a header with an empty value
    // would be a different request. A missing header is recorded as nullopt, which is what this
    // gives for an empty string.
    const auto sent = [](const std::string& value) { return value.empty() ? std::nullopt : std::optional(value); };
    EXPECT_EQ(requests[0].Header("If-None-Match"), sent(test.asked.ETag));
    EXPECT_EQ(requests[0].Header("If-Modified-Since"), sent(test.asked.LastModified));
    // What the answer said identifies the page, for the next check to ask with.
    if (test.outcome == Outcome::Complete) {
      EXPECT_EQ(fetcher.Answered, (PageValidators{"\"v2\"", "Wed, 16 Nov 1994 08:00:00 GMT"}));
      EXPECT_EQ(fetcher.DownloadedBody, "page");
    } else if (test.outcome == Outcome::Unchanged) {
      // The validators come from the answer alone: the ETag becomes v2, and the date stays empty
      // even in the rows that asked with one.
      EXPECT_EQ(fetcher.Answered, (PageValidators{"\"v2\"", ""}));
      EXPECT_EQ(fetcher.DownloadedBody, "");
    } else {
      // A refused answer leaves no validators behind, even though this 304 did send an ETag.
      EXPECT_TRUE(fetcher.Answered.Empty());
    }
  }
}

TEST(PageFetchConditional, OnlyValidatorsThatFitInAHeaderAreSentBack) {
  EXPECT_EQ(SendableValidators({"\"ok\"", "Tue, 15 Nov 1994 12:45:26 GMT"}),
            (PageValidators{"\"ok\"", "Tue, 15 Nov 1994 12:45:26 GMT"}));
  // A line break in a value would end the header and begin another, so that value is dropped
  // whole. The other one is judged by itself and stays; "date" shows that it need not look like a
  // date.
  EXPECT_EQ(SendableValidators({"\"a\"\r\nX-Injected: 1", "date"}), (PageValidators{"", "date"}));
  // A tab and DEL are control characters, and one of them is enough to drop a value.
  EXPECT_EQ(SendableValidators({"tab\there", "\x7f"}), PageValidators{});
  // Length counts as well: these 2000 characters are harmless one by one, but too many together.
  EXPECT_EQ(SendableValidators({std::string(2000, 'e'), ""}), PageValidators{});
}

TEST(PageFetchRetryAfter, A429Or503SaysHowLongTheServerAskedToWait) {
  struct Case {
    const char* name;
    int status;
    std::string retry_after;
    std::optional<std::int64_t> seconds;  // at least; a date is taken against the clock
  };
  // Read once, so that the date sent and the wait expected start from the same second.
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  std::tm utc{};
  const std::time_t in_an_hour = static_cast<std::time_t>(now + 3600);
#ifdef _WIN32
  // The two platforms take the same arguments in opposite order.
  gmtime_s(&utc, &in_an_hour);
#else
  gmtime_r(&in_an_hour, &utc);
#endif
  char date[64];
  // The day and month names follow the C locale, which a program has until it calls setlocale, and
  // so come out in English as HTTP requires.
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  const Case cases[] = {
      {"503 with seconds", 503, "120", 120},
      {"429 with seconds", 429, " 7 ", 7},
      {"429 with a date an hour ahead", 429, date, 3600},
      {"a wait past a day is a day", 503, "999999999999", kMaxRetryAfterSeconds},
      {"a value that is neither", 503, "soon", std::nullopt},
      {"no Retry-After", 503, "", std::nullopt},
      {"another status keeps no wait", 500, "120", std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listening());
    HttpScript::Headers headers = {{"Content-Length", "4"}};
    // An empty value in the table means that the header is not sent at all.
    if (!test.retry_after.empty()) headers.push_back({"Retry-After", test.retry_after});
    server.Serve("/page", HttpScript().Head(test.status, "Busy", headers).Send("busy"));
    PageFetcher fetcher;
    EXPECT_FALSE(fetcher.Fetch(server.Url("/page")));
    EXPECT_EQ(fetcher.Report.Result, FetchReport::Outcome::HttpStatus);
    // Stops the test on a mismatch, because the lines below read both values.
    ASSERT_EQ(fetcher.Report.RetryAfter.has_value(), test.seconds.has_value());
    if (!test.seconds) continue;
    // A date names a second, which the clock may have passed since.
    EXPECT_LE(*fetcher.Report.RetryAfter, *test.seconds);
    // The date is fixed before the loop, so by the time its row runs the wait may have shrunk from
    // 3600 to, say, 3598. Five seconds are allowed for that. Rows given in seconds share the same
    // margin.
    EXPECT_GE(*fetcher.Report.RetryAfter, *test.seconds - 5);
  }
}

TEST(PageFetchCompression, EachEncodingIsAskedForAndReadDecoded) {
  struct Case {
    const char* name;
    const char* encoding;
    std::string body;
  };
  const std::string text = Page(70000);  // more than one deflate block
  std::vector<Case> cases = {
      {"gzip", "gzip", cb::Gzip(text)},
      {"deflate without a wrapper", "deflate", cb::RawDeflate(text)},
  };
#ifndef _WIN32
  // Wine's WinInet reads "deflate" only without the wrapper; the standard's form is
  // said to be undecodable there (below).
  cases.push_back({"deflate in its zlib wrapper", "deflate", cb::Zlib(text)});
#endif
#if TARVO_TEST_BROTLI
  // The encoder needs a buffer for the worst case. It takes the capacity in brotli_size and leaves
  // the number of bytes written there, to which the buffer is then cut.
  std::string brotli(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  std::size_t brotli_size = brotli.size();
  ASSERT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &brotli_size,
                                    reinterpret_cast<std::uint8_t*>(brotli.data())));
  brotli.resize(brotli_size);
  cases.push_back({"brotli", "br", brotli});
#endif
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listening());
    server.Serve("/page", Encoded(test.encoding, test.body));
    Percents percents;
    PageFetcher fetcher;
    fetcher.Listener = &percents;
    EXPECT_TRUE(fetcher.Fetch(server.Url("/page")));
    EXPECT_EQ(fetcher.Report.Describe(), "downloaded");
    // Compared inside EXPECT_TRUE so that a failure prints the size and not two texts of 70,000
    // bytes.
    EXPECT_TRUE(fetcher.DownloadedBody == text) << fetcher.DownloadedBody.size() << " bytes";
    // Bytes counts the decoded text, unlike the percent, which goes by the bytes on the wire.
    EXPECT_EQ(fetcher.Report.Bytes, text.size());
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string accepted = requests[0].Header("Accept-Encoding").value_or("");
    EXPECT_NE(accepted.find("gzip"), std::string::npos) << accepted;
    EXPECT_NE(accepted.find("deflate"), std::string::npos) << accepted;
#ifdef _WIN32
    // WinInet decodes out of sight: no percent for a compressed answer.
    EXPECT_TRUE(percents.Seen().empty());
#else
    EXPECT_NE(accepted.find("br"), std::string::npos) << accepted;
    // The percent counts the bytes as sent, which Content-Length counts.
    ASSERT_FALSE(percents.Seen().empty());
    EXPECT_EQ(percents.Seen().back(), 100);
#endif
  }
}

// Three ways for a compressed answer to go wrong, each with its own outcome: it decodes to too
// much, it does not decode, or it stops early.
TEST(PageFetchCompression, ABombEndsAsTooLargeAndABodyThatDoesNotDecodeIsSaidSo) {
  using Outcome = FetchReport::Outcome;
  struct Case {
    const char* name;
    HttpScript script;
    Outcome outcome;
    const char* words;
  };
  // Only half of this stream is sent below, under a Content-Length that states the whole.
  const std::string whole = cb::Gzip(Page(5000));
  // Where WinInet decodes, completeness is its decoder's word: Wine's takes the close
  // for the end of a gzip stream cut short, and no call tells otherwise.
#ifdef _WIN32
  constexpr Outcome kCutGzip = Outcome::Complete;
  const char* const cut_gzip_words = "downloaded";
#else
  // Here the stated length is checked against the bytes received, so the missing half is noticed.
  constexpr Outcome kCutGzip = Outcome::CutShort;
  const char* const cut_gzip_words = "the answer was cut short";
#endif
  std::vector<Case> cases = {
      // The bound counts the bytes decoded, not the few that came.
      {"a small gzip body of 4 MiB decoded", Encoded("gzip", cb::GzipBomb(4 << 20)), Outcome::TooLarge,
       "the page is too large"},
      {"gzip that is not gzip", Encoded("gzip", "this is not compressed at all, only said to be"),
       Outcome::Undecodable, "the answer could not be decoded"},
      {"compressed and cut short of its length",
       HttpScript()
           .Head(200, "OK", {{"Content-Encoding", "gzip"}, {"Content-Length", std::to_string(whole.size())}})
           .Send(whole.substr(0, whole.size() / 2))
           .Close(),
       kCutGzip, cut_gzip_words},
  };
#ifdef _WIN32
  cases.push_back({"deflate in the zlib wrapper, under Wine", Encoded("deflate", cb::Zlib(Page(5000))),
                   Outcome::Undecodable, "the answer could not be decoded"});
#endif
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listening());
    server.Serve("/page", test.script);
    PageFetcher fetcher;
    // This is 1,048,576 bytes, a quarter of what the bomb unpacks to. The 5000-byte pages stay far
    // below it, so their rows end for reasons of their own.
    fetcher.Limits.MaxBodyBytes = 1 << 20;
    EXPECT_EQ(fetcher.Fetch(server.Url("/page")), test.outcome == Outcome::Complete);
    EXPECT_EQ(fetcher.Report.Result, test.outcome);
    EXPECT_EQ(fetcher.Report.Describe(), test.words);
    // Holds for the failed rows too: decoding has to stop at the bound, and not unpack everything
    // and measure it afterwards.
    EXPECT_LE(fetcher.DownloadedBody.size(), fetcher.Limits.MaxBodyBytes);
  }
}
