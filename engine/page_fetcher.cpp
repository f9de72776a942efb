#include "engine/page_fetcher.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

#include "engine/http_transport.h"

namespace {

// The rest of the program keeps text without zero bytes; dropping them keeps what follows.
void AppendWithoutZeroBytes(std::string& text, std::string_view piece) {
  while (!piece.empty()) {
    const void* zero = std::memchr(piece.data(), '\0', piece.size());
    const std::size_t length = zero != nullptr ? static_cast<const char*>(zero) - piece.data() : piece.size();
    text.append(piece.data(), length);
    piece.remove_prefix(zero != nullptr ? length + 1 : length);
  }
}

}  // namespace

bool PageFetcher::Fetch(const std::string& url) {
  Cancel = false;
  return FetchUnlessCancelled(url);
}

bool PageFetcher::FetchUnlessCancelled(const std::string& url) {
  DownloadedText.clear();
  try {
    HttpTransport transport(Cancel);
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

    if (Cancel || !transport.Open(url)) return false;
    const std::optional<std::uint64_t> announced = transport.ContentLength();
    // Progress is computed in 32 bits as the download always has: rounded down, not capped.
    const std::uint32_t length = announced ? static_cast<std::uint32_t>(*announced) : 0;
    std::uint32_t total = 0;
    std::uint64_t received = 0;
    std::string piece;
    while (!Cancel) {
      const HttpTransport::ReadResult result = transport.Read(piece);
      if (result == HttpTransport::ReadResult::Failed) return false;
      // A body cut short may end like a complete one; only the count tells them apart.
      if (result == HttpTransport::ReadResult::End) return !announced || received >= *announced;
      total += static_cast<std::uint32_t>(piece.size());
      received += piece.size();
      if (length != 0) {
        if (CheckListener* listener = Listener) {
          listener->Notify(CheckProgress, nullptr, static_cast<std::int32_t>(total * 100u / length));
        }
      }
      AppendWithoutZeroBytes(DownloadedText, piece);
    }
    return false;
  } catch (const std::exception&) {
    // No memory for a piece or the text: the download is incomplete.
    return false;
  }
}

void PageFetcher::CancelDownload() {
  Cancel = true;
  std::lock_guard lock(request_mutex_);
  if (request_ != nullptr) request_->Interrupt();
}
