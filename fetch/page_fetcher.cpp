#include "fetch/page_fetcher.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "base/web_address.h"
#include "fetch/http_transport.h"

namespace {

FetchReport::Outcome OpenFailure(HttpTransport::Failure failure) {
  switch (failure) {
    case HttpTransport::Failure::CannotResolve: return FetchReport::Outcome::CannotResolve;
    case HttpTransport::Failure::Refused: return FetchReport::Outcome::Refused;
    case HttpTransport::Failure::TimedOut: return FetchReport::Outcome::TimedOut;
    case HttpTransport::Failure::TooManyRedirects: return FetchReport::Outcome::TooManyRedirects;
    case HttpTransport::Failure::HeadersTooLarge: return FetchReport::Outcome::HeadersTooLarge;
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
  Report = FetchReport{};
  const auto end = [this](Outcome outcome) {
    Report.Result = Cancel && outcome != Outcome::Complete ? Outcome::Aborted : outcome;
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
    if (!transport.Open(url)) return end(OpenFailure(transport.LastFailure()));
    PageAddress = transport.Url();
    ContentType = transport.ContentType();
    // An error page is not the page: the site keeps what its last good check found.
    Report.Status = transport.Status();
    if (Report.Status < 200 || Report.Status > 299) return end(Outcome::HttpStatus);
    const std::optional<std::uint64_t> announced = transport.ContentLength();
    if (announced && *announced > Limits.MaxBodyBytes) return end(Outcome::TooLarge);
    // In 64 bits, so that the percentage never wraps; rounded down, not capped.
    const std::uint64_t length = announced.value_or(0);
    std::uint64_t& received = Report.Bytes;
    std::string piece;
    while (!Cancel) {
      const HttpTransport::ReadResult result = transport.Read(piece);
      if (result == HttpTransport::ReadResult::Failed) {
        // WinInet's receive time-out is set to end at the deadline, and Wine does not say
        // that it was the time-out that ended the read; timer rounding may end it a little early.
        const bool at_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100) >= deadline;
        const bool timed_out = at_deadline || transport.LastFailure() == HttpTransport::Failure::TimedOut;
        return end(timed_out ? Outcome::TimedOut : Outcome::CutShort);
      }
      // A body cut short may end like a complete one; only the count tells them apart.
      if (result == HttpTransport::ReadResult::End) {
        return end(!announced || received >= *announced ? Outcome::Complete : Outcome::CutShort);
      }
      received += piece.size();
      if (received > Limits.MaxBodyBytes) return end(Outcome::TooLarge);
      if (std::chrono::steady_clock::now() >= deadline) return end(Outcome::TimedOut);
      if (length != 0) {
        if (DownloadProgress* listener = Listener) {
          listener->Downloaded(static_cast<std::int32_t>(received * 100u / length));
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
    case Outcome::NoAddress: return "no address";
    case Outcome::NotWebAddress: return "not an http or https address";
    case Outcome::CannotResolve: return "cannot resolve the host name";
    case Outcome::Refused: return "connection refused";
    case Outcome::TimedOut: return "timed out";
    case Outcome::TooManyRedirects: return "too many redirects";
    case Outcome::HttpStatus: return "HTTP " + std::to_string(Status);
    case Outcome::TooLarge: return "the page is too large";
    case Outcome::HeadersTooLarge: return "the answer was too large";
    case Outcome::CutShort: return "the answer was cut short";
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
