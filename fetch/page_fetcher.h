#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "fetch/download_progress.h"
#include "fetch/http_session.h"

class HttpTransport;

// What a server said identifies the page it sent, as it sent it; given back on the next
// request, it asks whether the page has changed since.
struct PageValidators {
  std::string ETag;          // empty: none
  std::string LastModified;  // empty: none

  bool Empty() const { return ETag.empty() && LastModified.empty(); }
  bool operator==(const PageValidators&) const = default;
};

// How a download ended: whether it gave the page and, when not, why.
struct FetchReport {
  enum class Outcome {
    Complete,
    Unchanged,  // 304 to a request that asked whether the page changed: the page as before
    NoAddress,      // the site has no Data URL
    NotWebAddress,  // not http or https
    CannotResolve,
    Refused,
    TimedOut,
    TooManyRedirects,
    HttpStatus,  // an answer without a 2xx status
    TooLarge,
    HeadersTooLarge,  // the answer's head passed HttpTransport::kMaxHeaderBytes
    CutShort,  // the body ended before its announced length, or broke off
    Undecodable,  // a compressed body that does not decode
    Aborted,
    Failed,
  };
  Outcome Result = Outcome::Failed;
  long Status = 0;          // of the answer, once one came
  std::uint64_t Bytes = 0;  // of the body received, decoded
  // How long a 429 or 503 answer asked to be left alone, in seconds, at most a day.
  std::optional<std::int64_t> RetryAfter;

  // A few words for a person: "HTTP 503", "connection refused", ...
  std::string Describe() const;
};

// The download state of one site object. Fetch runs on the worker thread; Cancel and
// Listener are also written by Site::Abort on the user-interface thread, so they are
// atomics read at every poll.
class PageFetcher {
 public:
  // A check ends as incomplete past either bound: a body that never ends, or one sent a
  // byte at a time, must neither fill the memory nor hold the queue for ever.
  static constexpr std::uint64_t kMaxBodyBytes = std::uint64_t{64} << 20;
  static constexpr std::chrono::milliseconds kMaxDownloadTime = std::chrono::minutes(5);

  struct Bounds {
    std::uint64_t MaxBodyBytes = kMaxBodyBytes;
    std::chrono::milliseconds MaxDownloadTime = kMaxDownloadTime;
  };

  PageFetcher() = default;
  // A copy starts idle: no request, Cancel clear, no listener, no text. It takes its
  // own use of the shared internet session.
  PageFetcher(const PageFetcher&) {}
  PageFetcher& operator=(const PageFetcher&) { return *this; }

  // Clears Cancel, then downloads the body at |url| into DownloadedBody, byte for byte
  // (zero bytes too: a page in UTF-16 is half zero bytes). True only for an http or https address whose answer has a
  // 2xx status (after redirects), a body that ended normally, was not shorter than its announced Content-Length and
  // stayed within Limits (counted decoded). Tells Listener the percent after each read when the length is known. With
  // AskIfChanged set, a 304 answer ends as Unchanged (false, no text): the page is the one those validators came with.
  bool Fetch(const std::string& url);
  // Fetch for a caller that clears Cancel itself earlier: a cancel that comes before the
  // download starts is kept and ends it at once.
  bool FetchUnlessCancelled(const std::string& url);
  // Sets Cancel and wakes the running download's wait, which then ends. Any thread.
  void CancelDownload();

  std::atomic<bool> Cancel{false};
  std::string DownloadedBody;
  // The answer's Content-Type header, which may name the page's charset; empty without one.
  std::string ContentType;
  // The address the page was finally read from, after redirects; empty until an answer
  // came. Links in the page are relative to it.
  std::string PageAddress;
  FetchReport Report;  // of the last Fetch
  // Sent as If-None-Match and If-Modified-Since when set; the caller keeps it to values
  // that can go into a header (SendableValidators).
  PageValidators AskIfChanged;
  // Of the last answer that was the page or said it was unchanged; else empty.
  PageValidators Answered;
  std::atomic<DownloadProgress*> Listener{nullptr};
  Bounds Limits;  // a copy starts with the defaults

 private:
  HttpSessionUse session_use_;
  std::mutex request_mutex_;
  HttpTransport* request_ = nullptr;  // the running download, under request_mutex_
};

// |validators| without a value that could not go into a request header as it is (a line
// break or another control character, or too long): a server's own words are sent back.
PageValidators SendableValidators(const PageValidators& validators);
