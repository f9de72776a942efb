#include "fetch/page_fetcher.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <exception>
#include <optional>
#include <string>

#include "base/web_address.h"
#include "fetch/http_transport.h"
#include "fetch/retry_after.h"

namespace {

FetchReport::Outcome OpenFailure(HttpTransport::Failure failure) {
  switch (failure) {
    case HttpTransport::Failure::CannotResolve: return FetchReport::Outcome::CannotResolve;
    case HttpTransport::Failure::Refused: return FetchReport::Outcome::Refused;
    case HttpTransport::Failure::TimedOut: return FetchReport::Outcome::TimedOut;
    case HttpTransport::Failure::TooManyRedirects: return FetchReport::Outcome::TooManyRedirects;
    case HttpTransport::Failure::HeadersTooLarge: return FetchReport::Outcome::HeadersTooLarge;
    case HttpTransport::Failure::Undecodable: return FetchReport::Outcome::Undecodable;
    case HttpTransport::Failure::None:
    case HttpTransport::Failure::Other: break;
  }
  return FetchReport::Outcome::Failed;
}

}  // namespace

bool PageFetcher::Fetch(const std::string& url) {
  Cancel = false;
  return FetchUnlessCancelled(url);
}

bool PageFetcher::FetchUnlessCancelled(const std::string& url) {
  using Outcome = FetchReport::Outcome;
  DownloadedBody.clear();
  ContentType.clear();
  PageAddress.clear();
  Answered = PageValidators{};
  Report = FetchReport{};
  const auto end = [this](Outcome outcome) {
    const bool got = outcome == Outcome::Complete || outcome == Outcome::Unchanged;
    Report.Result = Cancel && !got ? Outcome::Aborted : outcome;
    return outcome == Outcome::Complete;
  };
  try {
    const auto deadline = std::chrono::steady_clock::now() + Limits.MaxDownloadTime;
    HttpTransport transport(Cancel, deadline);
    // Registered for CancelDownload until the transport is gone.
    struct Registration {
      PageFetcher& fetcher;
      Registration(PageFetcher& owner, HttpTransport& running) : fetcher(owner) {
        std::lock_guard lock(fetcher.request_mutex_);
        fetcher.request_ = &running;
      }
      ~Registration() {
        std::lock_guard lock(fetcher.request_mutex_);
        fetcher.request_ = nullptr;
      }
      Registration(const Registration&) = delete;
      Registration& operator=(const Registration&) = delete;
    } registration(*this, transport);

    if (Cancel) return end(Outcome::Aborted);
    if (url.empty()) return end(Outcome::NoAddress);
    // Only the web's own schemes are fetched; libcurl would guess "http://" for an
    // address typed without one, which WinInet refuses.
    if (!IsWebAddress(url)) return end(Outcome::NotWebAddress);
    HttpTransport::Request request;
    request.IfNoneMatch = AskIfChanged.ETag;
    request.IfModifiedSince = AskIfChanged.LastModified;
    if (!transport.Open(url, request)) return end(OpenFailure(transport.LastFailure()));
    PageAddress = transport.Url();
    ContentType = transport.Header(HttpTransport::AnswerHeader::ContentType);
    Report.Status = transport.Status();
    const auto answered = [&] {
      Answered.ETag = transport.Header(HttpTransport::AnswerHeader::ETag);
      Answered.LastModified = transport.Header(HttpTransport::AnswerHeader::LastModified);
    };
    // Only a server that was asked may say the page is as before; to anyone else a 304
    // is an answer without a page.
    if (Report.Status == 304 && !AskIfChanged.Empty()) {
      answered();
      // Read to its end, so that the connection is left ready for the next request.
      std::string none;
      transport.Read(none);
      return end(Outcome::Unchanged);
    }
    // An error page is not the page: the site keeps what its last good check found.
    if (Report.Status < 200 || Report.Status > 299) {
      if (Report.Status == 429 || Report.Status == 503) {
        Report.RetryAfter = RetryAfterSeconds(transport.Header(HttpTransport::AnswerHeader::RetryAfter),
                                              static_cast<std::int64_t>(std::time(nullptr)));
      }
      return end(Outcome::HttpStatus);
    }
    const std::optional<std::uint64_t> announced = transport.ContentLength();
    if (announced && *announced > Limits.MaxBodyBytes) return end(Outcome::TooLarge);
    // The bytes as sent, which Content-Length counts; a client that hides them for a
    // compressed body leaves completeness to its decoder, and shows no percent.
    const auto as_sent = [&]() -> std::optional<std::uint64_t> {
      if (!announced) return std::nullopt;
      return transport.BodyBytesAsSent();
    };
    // Room for the whole page at once when its length is known, so that the text is not
    // copied as it grows; a length beyond any real page grows from a part of it.
    if (announced && transport.Header(HttpTransport::AnswerHeader::ContentEncoding).empty()) {
      constexpr std::uint64_t kLargestReserve = std::uint64_t{16} << 20;
      DownloadedBody.reserve(static_cast<std::size_t>(std::min(*announced, kLargestReserve)));
    }
    std::uint64_t& received = Report.Bytes;
    std::string piece;
    while (!Cancel) {
      const HttpTransport::ReadResult result = transport.Read(piece);
      if (result == HttpTransport::ReadResult::Failed) {
        // WinInet's receive time-out is set to end at the deadline, and Wine does not say
        // that it was the time-out that ended the read; timer rounding may end it a little early.
        const bool at_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100) >= deadline;
        const HttpTransport::Failure failure = transport.LastFailure();
        if (at_deadline || failure == HttpTransport::Failure::TimedOut) return end(Outcome::TimedOut);
        return end(failure == HttpTransport::Failure::Undecodable ? Outcome::Undecodable : Outcome::CutShort);
      }
      // A body cut short may end like a complete one; only the count tells them apart.
      if (result == HttpTransport::ReadResult::End) {
        const std::optional<std::uint64_t> sent = as_sent();
        if (sent && *sent < *announced) return end(Outcome::CutShort);
        answered();
        return end(Outcome::Complete);
      }
      received += piece.size();
      // Counted decoded: a small compressed answer may stand for a huge page.
      if (received > Limits.MaxBodyBytes) return end(Outcome::TooLarge);
      if (std::chrono::steady_clock::now() >= deadline) return end(Outcome::TimedOut);
      if (const std::optional<std::uint64_t> sent = as_sent(); sent && *announced != 0) {
        // In 64 bits, so that the percentage never wraps; rounded down, not capped.
        if (DownloadProgress* listener = Listener) {
          listener->Downloaded(static_cast<std::int32_t>(*sent * 100u / *announced));
        }
      }
      DownloadedBody += piece;
    }
    return end(Outcome::Aborted);
  } catch (const std::exception&) {
    // No memory for a piece or the text: the download is incomplete.
    return end(Outcome::Failed);
  }
}

std::string FetchReport::Describe() const {
  switch (Result) {
    case Outcome::Complete: return "downloaded";
    case Outcome::Unchanged: return "unchanged";
    case Outcome::NoAddress: return "no address";
    case Outcome::NotWebAddress: return "not an http or https address";
    case Outcome::CannotResolve: return "cannot resolve the host name";
    case Outcome::Refused: return "connection refused";
    case Outcome::TimedOut: return "timed out";
    case Outcome::TooManyRedirects: return "too many redirects";
    case Outcome::HttpStatus: return "HTTP " + std::to_string(Status) + (Status == 304 ? " without a page" : "");
    case Outcome::TooLarge: return "the page is too large";
    case Outcome::HeadersTooLarge: return "the answer was too large";
    case Outcome::CutShort: return "the answer was cut short";
    case Outcome::Undecodable: return "the answer could not be decoded";
    case Outcome::Aborted: return "aborted";
    case Outcome::Failed: break;
  }
  return "the download failed";
}

void PageFetcher::CancelDownload() {
  Cancel = true;
  std::lock_guard lock(request_mutex_);
  if (request_ != nullptr) request_->Interrupt();
}

PageValidators SendableValidators(const PageValidators& validators) {
  // Far more than any server's; a value this long is not worth a header.
  constexpr std::size_t kLongest = 1024;
  const auto sendable = [](const std::string& value) {
    if (value.size() > kLongest) return false;
    for (const char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
  };
  PageValidators kept;
  if (sendable(validators.ETag)) kept.ETag = validators.ETag;
  if (sendable(validators.LastModified)) kept.LastModified = validators.LastModified;
  return kept;
}
