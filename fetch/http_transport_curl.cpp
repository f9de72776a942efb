#include "fetch/http_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "base/case_fold.h"
#include "base/unique_handle.h"
#include "fetch/certificate_file.h"
#include "fetch/content_length.h"
#include "fetch/web_address.h"

namespace {

// Never destroyed: site objects may outlive static destruction. The share keeps the DNS
// cache and TLS sessions across checks, as a WinInet session does.
struct Session {
  std::mutex mutex;
  CURLSH* share = nullptr;
  std::uint64_t opened = 0;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
};

Session& TheSession() {
  static Session* const session = new Session;
  return *session;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<Session*>(user)->locks[data].lock();
}
void UnlockShare(CURL*, curl_lock_data data, void* user) { static_cast<Session*>(user)->locks[data].unlock(); }

// Opens the share on first use. Without one a request still works, only uncached.
CURLSH* SessionShare() {
  Session& session = TheSession();
  std::lock_guard lock(session.mutex);
  if (session.share == nullptr) {
    CURLSH* share = curl_share_init();
    if (share == nullptr) return nullptr;
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, LockShare);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
    curl_share_setopt(share, CURLSHOPT_USERDATA, &session);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    session.share = share;
    ++session.opened;
  }
  return session.share;
}

struct UrlTraits {
  using Handle = CURLU*;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle handle) noexcept { curl_url_cleanup(handle); }
};
using CurlUrl = UniqueHandle<UrlTraits>;

struct TextTraits {
  using Handle = char*;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle text) noexcept { curl_free(text); }
};
using CurlText = UniqueHandle<TextTraits>;

struct MultiTraits {
  using Handle = CURLM*;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle multi) noexcept { curl_multi_cleanup(multi); }
};
using CurlMulti = UniqueHandle<MultiTraits>;

struct EasyTraits {
  using Handle = CURL*;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle easy) noexcept { curl_easy_cleanup(easy); }
};
using CurlEasy = UniqueHandle<EasyTraits>;

struct SlistTraits {
  using Handle = curl_slist*;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle list) noexcept { curl_slist_free_all(list); }
};
using CurlSlist = UniqueHandle<SlistTraits>;


// Idle multi handles, each with the connections its last transfers left open, filed by
// the server those began with. A transfer to a server takes one used there before, so
// that checks of one server one after another, from whichever thread, reuse its
// connection. A handle is used by one transfer at a time.
class MultiPool {
 public:
  static constexpr std::size_t kMaxIdle = 256;  // more than the servers of a large run: LRU would evict in a cycle

  CurlMulti Take(const std::string& server) {
    {
      std::lock_guard lock(mutex_);
      for (auto entry = idle_.rbegin(); entry != idle_.rend(); ++entry) {
        if (entry->server != server) continue;
        CurlMulti multi = std::move(entry->multi);
        idle_.erase(std::next(entry).base());
        return multi;
      }
    }
    CurlMulti multi(curl_multi_init());
    // Enough for a few redirects across servers without closing the first connection.
    if (multi) curl_multi_setopt(multi.Get(), CURLMOPT_MAXCONNECTS, 4L);
    return multi;
  }

  void Give(std::string server, CurlMulti multi) {
    CurlMulti oldest;  // cleaned up outside the lock
    {
      std::lock_guard lock(mutex_);
      idle_.push_back({std::move(server), std::move(multi)});
      if (idle_.size() > kMaxIdle) {
        oldest = std::move(idle_.front().multi);
        idle_.erase(idle_.begin());
      }
    }
  }

 private:
  struct Idle {
    std::string server;
    CurlMulti multi;
  };
  std::mutex mutex_;
  std::vector<Idle> idle_;  // oldest first
};

MultiPool& TheMultiPool() {
  static MultiPool* const pool = new MultiPool;  // never destroyed, as the session
  return *pool;
}

// The encodings the linked libcurl decodes, of those the fetch asks for.
const char* AcceptedEncodings() {
  static const std::string encodings = [] {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    std::string list;
    if ((info->features & CURL_VERSION_LIBZ) != 0) list = "gzip, deflate";
    if ((info->features & CURL_VERSION_BROTLI) != 0) list += list.empty() ? "br" : ", br";
    return list;
  }();
  // Null sends no Accept-Encoding and decodes nothing.
  return encodings.empty() ? nullptr : encodings.c_str();
}

// The headers of an answer that the transport reports: the first of each name, without
// the blanks around its value.
struct HeaderValues {
  static constexpr std::string_view kNames[] = {"location:", "content-length:", "etag:", "last-modified:",
                                                "retry-after:", "content-encoding:"};
  enum Index { kLocation, kContentLength, kETag, kLastModified, kRetryAfter, kContentEncoding, kCount };
  std::array<std::string, kCount> values;
  std::array<bool, kCount> found{};

  // May throw std::bad_alloc.
  void Take(std::string_view line) {
    for (int i = 0; i < kCount; ++i) {
      const std::string_view name = kNames[i];
      if (found[i] || line.size() <= name.size() || CaseFoldCompare(line.substr(0, name.size()), name) != 0) continue;
      std::string_view rest = line.substr(name.size());
      const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
      while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
      while (!rest.empty() && blank(rest.back())) rest.remove_suffix(1);
      values[i].assign(rest);
      found[i] = true;
      return;
    }
  }
};

}  // namespace

// The transfer runs in a multi handle driven by Open and Read, so that Interrupt can wake
// its wait (curl_multi_wakeup) and every wait looks at the cancel flag.
struct HttpTransport::Impl {
  Impl(const std::atomic<bool>& cancel_flag, Deadline end) : cancel(cancel_flag), deadline(end) { GlobalInit(); }
  ~Impl() {
    Detach();
    if (multi) TheMultiPool().Give(std::move(server), std::move(multi));
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  bool Start(const std::string& url, const HttpTransport::Request& request);
  void Detach();
  bool HeadRefusedAsTooLarge() const;
  // Runs the transfer until |ready| holds or it is done; false when cancelled.
  template <typename Ready>
  bool DriveUntil(Ready ready);

  static size_t OnHeader(char* data, size_t size, size_t count, void* user);
  static size_t OnBody(char* data, size_t size, size_t count, void* user);
  static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  const std::atomic<bool>& cancel;
  const Deadline deadline;
  std::string server;                      // the first address's, for the pool
  CurlMulti multi;  // from the pool at the first Start
  CurlEasy easy;    // in |multi| while set
  CurlSlist headers;
  std::deque<std::string> pieces;
  // Of the answer being received, as sent: curl takes a Content-Length past 63 bits for
  // no length, and knows a Location only once the answer has ended.
  HeaderValues head;
  bool head_complete = false;
  std::uint64_t head_bytes = 0;  // of the answers to this request
  bool head_too_large = false;
  bool done = false;
  bool out_of_memory = false;
  CURLcode result = CURLE_OK;
  std::mutex interrupt_mutex;  // Interrupt may come while the first Start takes |multi|
};

void HttpTransport::Impl::Detach() {
  if (!easy) return;
  curl_multi_remove_handle(multi.Get(), easy.Get());
  easy.Reset();
}

bool HttpTransport::Impl::Start(const std::string& url, const HttpTransport::Request& request) {
  Detach();
  pieces.clear();
  head = HeaderValues{};
  head_complete = false;
  head_bytes = 0;
  head_too_large = false;
  done = false;
  result = CURLE_OK;
  if (!multi) {
    server = ServerOf(url);
    std::lock_guard lock(interrupt_mutex);
    multi = TheMultiPool().Take(server);
  }
  if (!multi) return false;
  easy.Reset(curl_easy_init());
  if (!easy) return false;

  if (!headers) {
    std::vector<std::string> lines = {"Accept: */*", "Cache-Control: no-cache", "Pragma: no-cache"};
    if (!request.IfNoneMatch.empty()) lines.push_back("If-None-Match: " + request.IfNoneMatch);
    if (!request.IfModifiedSince.empty()) lines.push_back("If-Modified-Since: " + request.IfModifiedSince);
    curl_slist* list = nullptr;
    for (const std::string& line : lines) {
      curl_slist* longer = curl_slist_append(list, line.c_str());
      if (longer == nullptr) {
        curl_slist_free_all(list);
        return false;
      }
      list = longer;
    }
    headers.Reset(list);
  }
  const long timeout_seconds = HttpTransport::kTimeoutMilliseconds / 1000;
  // WinInet sends a typed space as %20; curl would refuse the address.
  std::string address;
  for (const char c : url) {
    if (c == ' ') {
      address += "%20";
    } else {
      address += c;
    }
  }
  curl_easy_setopt(easy.Get(), CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy.Get(), CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy.Get(), CURLOPT_USERAGENT, HttpTransport::kAgentText);
  curl_easy_setopt(easy.Get(), CURLOPT_HTTPHEADER, headers.Get());
  curl_easy_setopt(easy.Get(), CURLOPT_ACCEPT_ENCODING, AcceptedEncodings());
  curl_easy_setopt(easy.Get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy.Get(), CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy.Get(), CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy.Get(), CURLOPT_CONNECTTIMEOUT, timeout_seconds);
  // The whole transfer, every redirect included, ends at the deadline.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  curl_easy_setopt(easy.Get(), CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(left.count(), 1)));
  // A transfer that receives nothing for the receive time-out ends.
  curl_easy_setopt(easy.Get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy.Get(), CURLOPT_LOW_SPEED_TIME, timeout_seconds);
  curl_easy_setopt(easy.Get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy.Get(), CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy.Get(), CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
  curl_easy_setopt(easy.Get(), CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy.Get(), CURLOPT_WRITEFUNCTION, &Impl::OnBody);
  curl_easy_setopt(easy.Get(), CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy.Get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy.Get(), CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
  curl_easy_setopt(easy.Get(), CURLOPT_XFERINFODATA, this);
  if (CURLSH* share = SessionShare()) curl_easy_setopt(easy.Get(), CURLOPT_SHARE, share);
  const std::string certificates = CertificateFile();
  if (!certificates.empty()) {
    // The system's folder of certificates still counts beside the file.
    curl_easy_setopt(easy.Get(), CURLOPT_CAINFO, certificates.c_str());
    if (const char* system = curl_version_info(CURLVERSION_NOW)->capath) {
      curl_easy_setopt(easy.Get(), CURLOPT_CAPATH, system);
    }
  }

  if (curl_multi_add_handle(multi.Get(), easy.Get()) != CURLM_OK) {
    easy.Reset();
    return false;
  }
  return true;
}

template <typename Ready>
bool HttpTransport::Impl::DriveUntil(Ready ready) {
  for (;;) {
    if (cancel) return false;
    int running = 0;
    if (curl_multi_perform(multi.Get(), &running) != CURLM_OK) {
      done = true;
      result = CURLE_FAILED_INIT;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.Get(), &left)) {
      if (message->msg == CURLMSG_DONE) {
        done = true;
        result = message->data.result;
      }
    }
    if (ready() || done) return !cancel;
    // curl shortens the wait to its own next deadline (time-outs).
    curl_multi_poll(multi.Get(), nullptr, 0, 1000, nullptr);
  }
}

size_t HttpTransport::Impl::OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* self = static_cast<Impl*>(user);
  const size_t length = size * count;
  if (self->cancel) return 0;
  self->head_bytes += length;
  if (self->head_bytes > HttpTransport::kMaxHeaderBytes) {
    self->head_too_large = true;
    return 0;
  }
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    self->head = HeaderValues{};  // a new answer (after a 1xx one)
  } else {
    try {
      self->head.Take(line);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  const bool blank = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
  if (blank) {
    long status = 0;
    curl_easy_getinfo(self->easy.Get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200) self->head_complete = true;  // a 1xx head is followed by another
  }
  return length;
}

size_t HttpTransport::Impl::OnBody(char* data, size_t size, size_t count, void* user) {
  auto* self = static_cast<Impl*>(user);
  const size_t length = size * count;
  // Refusing the piece ends the transfer before any more of the body is taken.
  if (self->cancel) return CURL_WRITEFUNC_ERROR;
  if (length == 0) return 0;
  try {
    self->pieces.emplace_back(data, length);
  } catch (const std::bad_alloc&) {
    self->out_of_memory = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

int HttpTransport::Impl::OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Impl*>(user)->cancel ? 1 : 0;
}

namespace {

// libcurl bounds a head more tightly than kMaxHeaderBytes: a header line of more than
// CURL_MAX_HTTP_HEADER bytes ends the transfer as out of memory, and all the heads of a
// transfer past 300 KiB end it as a receive error. Either, before the head has ended, is
// a head too large (a receive error only within one header line of that bound).
constexpr std::uint64_t kCurlHeadBytes = 300 * 1024;

}  // namespace

bool HttpTransport::Impl::HeadRefusedAsTooLarge() const {
  if (head_complete || !done || out_of_memory) return false;
  if (result == CURLE_OUT_OF_MEMORY) return true;
  return result == CURLE_RECV_ERROR && head_bytes + CURL_MAX_HTTP_HEADER > kCurlHeadBytes;
}

HttpTransport::HttpTransport(const std::atomic<bool>& cancel, Deadline deadline)
    : cancel_(cancel), impl_(std::make_unique<Impl>(cancel, deadline)) {}

HttpTransport::~HttpTransport() = default;

bool HttpTransport::OpenOnce(const std::string& url) {
  if (!impl_->Start(url, request_)) return false;
  if (!impl_->DriveUntil([this] { return impl_->head_complete; })) return false;
  return impl_->head_complete;  // else no answer: a bad address, refused, a time-out
}

std::string HttpTransport::Location() const { return impl_->head.values[HeaderValues::kLocation]; }

// Resolved here: curl knows the redirect address only once the answer has ended.
bool HttpTransport::ResolveLocation(const std::string& base, const std::string& location, std::string& resolved) {
  const CurlUrl handle(curl_url());
  if (!handle) return false;
  CurlText text;
  if (curl_url_set(handle.Get(), CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
      curl_url_set(handle.Get(), CURLUPART_URL, location.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK ||
      curl_url_get(handle.Get(), CURLUPART_URL, text.Receive(), 0) != CURLUE_OK) {
    return false;
  }
  resolved = text.Get();
  return true;
}

long HttpTransport::Status() const {
  long status = 0;
  if (impl_->easy) curl_easy_getinfo(impl_->easy.Get(), CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::optional<std::uint64_t> HttpTransport::ContentLength() const {
  if (!impl_->easy || !impl_->head.found[HeaderValues::kContentLength]) return std::nullopt;
  return ParseContentLength(impl_->head.values[HeaderValues::kContentLength]);
}

std::string HttpTransport::Header(AnswerHeader header) const {
  switch (header) {
    case AnswerHeader::ETag: return impl_->head.values[HeaderValues::kETag];
    case AnswerHeader::LastModified: return impl_->head.values[HeaderValues::kLastModified];
    case AnswerHeader::RetryAfter: return impl_->head.values[HeaderValues::kRetryAfter];
    case AnswerHeader::ContentEncoding: return impl_->head.values[HeaderValues::kContentEncoding];
  }
  return {};
}

// curl counts the body as it comes off the connection, before its decoders.
std::optional<std::uint64_t> HttpTransport::BodyBytesAsSent() const {
  curl_off_t bytes = 0;
  if (!impl_->easy || curl_easy_getinfo(impl_->easy.Get(), CURLINFO_SIZE_DOWNLOAD_T, &bytes) != CURLE_OK) return 0;
  return static_cast<std::uint64_t>(bytes);
}

HttpTransport::ReadResult HttpTransport::Read(std::string& piece) {
  piece.clear();
  if (!impl_->easy) return ReadResult::Failed;
  if (impl_->pieces.empty() && !impl_->done) {
    if (!impl_->DriveUntil([this] { return !impl_->pieces.empty(); })) return ReadResult::Failed;
  }
  if (impl_->out_of_memory) throw std::bad_alloc();
  if (!impl_->pieces.empty()) {
    piece = std::move(impl_->pieces.front());
    impl_->pieces.pop_front();
    return ReadResult::Data;
  }
  return impl_->result == CURLE_OK ? ReadResult::End : ReadResult::Failed;
}

HttpTransport::Failure HttpTransport::ClientFailure() const {
  if (impl_->head_too_large || impl_->HeadRefusedAsTooLarge()) return Failure::HeadersTooLarge;
  switch (impl_->result) {
    case CURLE_OK: return impl_->done || impl_->head_complete ? Failure::None : Failure::Other;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return Failure::CannotResolve;
    case CURLE_COULDNT_CONNECT: return Failure::Refused;
    case CURLE_OPERATION_TIMEDOUT: return Failure::TimedOut;
    case CURLE_BAD_CONTENT_ENCODING: return Failure::Undecodable;
    default: return Failure::Other;
  }
}

void HttpTransport::Interrupt() {
  std::lock_guard lock(impl_->interrupt_mutex);
  if (impl_->multi) curl_multi_wakeup(impl_->multi.Get());
}

std::uint64_t HttpTransport::SessionsOpened() {
  Session& session = TheSession();
  std::lock_guard lock(session.mutex);
  return session.opened;
}

void HttpTransport::CloseSession() {
  Session& session = TheSession();
  std::lock_guard lock(session.mutex);
  // A share still used by a transfer cannot go; it is kept rather than lost.
  if (session.share != nullptr && curl_share_cleanup(session.share) == CURLSHE_OK) session.share = nullptr;
}
