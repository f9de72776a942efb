#include "fetch/http_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "base/case_fold.h"
#include "base/unique_handle.h"
#include "base/web_address.h"
#include "fetch/certificate_file.h"
#include "fetch/content_length.h"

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


struct TransferState;

// The transfers to one server share one multi handle, so that they share its kept-alive
// connections and, over HTTP/2, one connection as streams of it (curl multiplexes only
// inside one multi handle). The handle is driven by one thread at a time, the driver:
// whichever transport is waiting for its own transfer takes the part when nobody has it,
// runs curl_multi_perform (the callbacks of every transfer run there) and waits in
// curl_multi_poll without the lock. Nothing else touches the handle meanwhile: a transfer
// added or removed by another thread is queued and applied by the driver as its poll
// returns (curl_multi_wakeup ends the poll at once). All transfer state is guarded by
// |mutex|; |changed| tells waiting transports that the driver made progress or left.
struct Hub {
  std::mutex mutex;
  std::condition_variable changed;
  CurlMulti multi;
  bool driving = false;
  std::vector<CURL*> to_add;     // queued for the driver
  std::vector<CURL*> to_remove;  // queued for the driver
  std::uint64_t applied = 0;     // how many queued changes the driver has made
  std::uint64_t queued = 0;
  int users = 0;                 // transports holding it now

  // Under |mutex|, by the driver or while nobody drives.
  void ApplyQueued();
  // Under |mutex|: adds or removes now when nobody drives, else has the driver do it and
  // waits until it did.
  void Change(std::unique_lock<std::mutex>& lock, CURL* easy, bool add);
};

void Hub::ApplyQueued() {
  for (CURL* easy : to_add) curl_multi_add_handle(multi.Get(), easy);
  for (CURL* easy : to_remove) curl_multi_remove_handle(multi.Get(), easy);
  applied += to_add.size() + to_remove.size();
  to_add.clear();
  to_remove.clear();
}

void Hub::Change(std::unique_lock<std::mutex>& lock, CURL* easy, bool add) {
  if (!driving) {
    if (add) {
      curl_multi_add_handle(multi.Get(), easy);
    } else {
      curl_multi_remove_handle(multi.Get(), easy);
    }
    return;
  }
  (add ? to_add : to_remove).push_back(easy);
  const std::uint64_t mine = ++queued;
  curl_multi_wakeup(multi.Get());
  changed.wait(lock, [&] { return applied >= mine || !driving; });
  // The driver left before it got to it: nobody drives now.
  if (applied < mine) ApplyQueued();
}

// One hub per server, made on first use and kept with its connections; the least
// recently used idle one goes when there are too many.
class HubPool {
 public:
  static constexpr std::size_t kMaxHubs = 256;  // more than the servers of a large run

  std::shared_ptr<Hub> Take(const std::string& server) {
    std::shared_ptr<Hub> evicted;  // cleaned up outside the lock
    std::lock_guard lock(mutex_);
    ++clock_;
    for (Entry& entry : hubs_) {
      if (entry.server != server) continue;
      entry.used = clock_;
      return entry.hub;
    }
    auto hub = std::make_shared<Hub>();
    hub->multi.Reset(curl_multi_init());
    if (!hub->multi) return nullptr;
    // Room for every download a run may have on one server, and a few redirects.
    curl_multi_setopt(hub->multi.Get(), CURLMOPT_MAXCONNECTS, 32L);
    curl_multi_setopt(hub->multi.Get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    if (hubs_.size() >= kMaxHubs) {
      auto oldest = hubs_.end();
      for (auto entry = hubs_.begin(); entry != hubs_.end(); ++entry) {
        if (entry->hub.use_count() > 1) continue;  // a transport holds it
        if (oldest == hubs_.end() || entry->used < oldest->used) oldest = entry;
      }
      if (oldest != hubs_.end()) {
        evicted = std::move(oldest->hub);
        hubs_.erase(oldest);
      }
    }
    hubs_.push_back({server, hub, clock_});
    return hub;
  }

 private:
  struct Entry {
    std::string server;
    std::shared_ptr<Hub> hub;
    std::uint64_t used = 0;
  };
  std::mutex mutex_;
  std::vector<Entry> hubs_;
  std::uint64_t clock_ = 0;
};

HubPool& TheHubPool() {
  static HubPool* const pool = new HubPool;  // never destroyed, as the session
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
  static constexpr std::string_view kNames[] = {"location:",    "content-length:",   "etag:",        "last-modified:",
                                                "retry-after:", "content-encoding:", "content-type:"};
  enum Index { kLocation, kContentLength, kETag, kLastModified, kRetryAfter, kContentEncoding, kContentType, kCount };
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

// The transfer runs in its server's hub (Hub, above), driven by whichever transport waits,
// so that Interrupt can wake a wait (curl_multi_wakeup) and every wait looks at the
// cancel flag. What the callbacks write is guarded by the hub's mutex.
struct HttpTransport::Impl {
  Impl(const std::atomic<bool>& cancel_flag, Deadline end) : cancel(cancel_flag), deadline(end) { GlobalInit(); }
  ~Impl() {
    if (!hub) return;
    std::unique_lock lock(hub->mutex);
    Detach(lock);
    --hub->users;
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  bool Start(const std::string& url, const HttpTransport::Request& request);
  // Under the hub's mutex.
  void Detach(std::unique_lock<std::mutex>& lock);
  bool HeadRefusedAsTooLarge() const;
  // Drives the hub until |ready| holds or this transfer is done; false when cancelled.
  // Under the hub's mutex, which it releases while it waits.
  template <typename Ready>
  bool DriveUntil(std::unique_lock<std::mutex>& lock, Ready ready);
  // The driver's part: one round of curl_multi_perform and of the messages of finished
  // transfers. Under the hub's mutex.
  void Perform();

  static size_t OnHeader(char* data, size_t size, size_t count, void* user);
  static size_t OnBody(char* data, size_t size, size_t count, void* user);
  static int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t);

  const std::atomic<bool>& cancel;
  const Deadline deadline;
  std::shared_ptr<Hub> hub;  // of the first address's server, from the first Start
  CurlEasy easy;             // in the hub's multi handle while attached
  bool attached = false;
  CurlSlist headers;
  std::deque<std::string> pieces;
  // Of the answer being received, as sent: curl takes a Content-Length past 63 bits for
  // no length, and knows a Location only once the answer has ended.
  HeaderValues head;
  long status = 0;
  bool head_complete = false;
  std::uint64_t head_bytes = 0;  // of the answers to this request
  bool head_too_large = false;
  std::uint64_t bytes_as_sent = 0;
  bool done = false;
  bool out_of_memory = false;
  CURLcode result = CURLE_OK;
  std::mutex hub_mutex;  // Interrupt may come while the first Start takes |hub|
};

void HttpTransport::Impl::Detach(std::unique_lock<std::mutex>& lock) {
  if (!easy) return;
  if (attached) hub->Change(lock, easy.Get(), false);
  attached = false;
  easy.Reset();
}

bool HttpTransport::Impl::Start(const std::string& url, const HttpTransport::Request& request) {
  if (!hub) {
    std::shared_ptr<Hub> taken = TheHubPool().Take(ServerOf(url));
    if (!taken) return false;
    {
      std::lock_guard lock(hub_mutex);
      hub = std::move(taken);
    }
    std::lock_guard lock(hub->mutex);
    ++hub->users;
  }
  std::unique_lock lock(hub->mutex);
  Detach(lock);
  pieces.clear();
  head = HeaderValues{};
  status = 0;
  head_complete = false;
  head_bytes = 0;
  head_too_large = false;
  bytes_as_sent = 0;
  done = false;
  result = CURLE_OK;
  lock.unlock();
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
  CURL* handle = easy.Get();
  curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, HttpTransport::kAgentText);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.Get());
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, AcceptedEncodings());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // HTTP/2 where a server offers it over TLS; a transfer waits for a connection that
  // may carry it as one more stream rather than opening one of its own.
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(handle, CURLOPT_PIPEWAIT, StartsWithFolded(url, "https:") ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, timeout_seconds);
  // The whole transfer, every redirect included, ends at the deadline.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(left.count(), 1)));
  // A transfer that receives nothing for the receive time-out ends.
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, timeout_seconds);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(handle, CURLOPT_PRIVATE, this);
  if (CURLSH* share = SessionShare()) curl_easy_setopt(handle, CURLOPT_SHARE, share);
  const std::string certificates = CertificateFile();
  if (!certificates.empty()) {
    // The system's folder of certificates still counts beside the file.
    curl_easy_setopt(handle, CURLOPT_CAINFO, certificates.c_str());
    if (const char* system = curl_version_info(CURLVERSION_NOW)->capath) {
      curl_easy_setopt(handle, CURLOPT_CAPATH, system);
    }
  }

  lock.lock();
  hub->Change(lock, handle, true);
  attached = true;
  return true;
}

void HttpTransport::Impl::Perform() {
  CURLM* multi = hub->multi.Get();
  int running = 0;
  const bool failed = curl_multi_perform(multi, &running) != CURLM_OK;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    Impl* finished = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &finished);
    if (finished == nullptr) continue;
    finished->done = true;
    finished->result = message->data.result;
    curl_off_t bytes = 0;
    if (curl_easy_getinfo(message->easy_handle, CURLINFO_SIZE_DOWNLOAD_T, &bytes) == CURLE_OK) {
      finished->bytes_as_sent = static_cast<std::uint64_t>(bytes);
    }
  }
  if (failed && !done) {
    done = true;
    result = CURLE_FAILED_INIT;
  }
}

template <typename Ready>
bool HttpTransport::Impl::DriveUntil(std::unique_lock<std::mutex>& lock, Ready ready) {
  for (;;) {
    if (cancel) return false;
    if (ready() || done) return true;
    if (hub->driving) {
      // Another transport drives; it says when it made progress or left. The bound only
      // makes sure that a cancel is looked at.
      hub->changed.wait_for(lock, std::chrono::seconds(1));
      continue;
    }
    hub->driving = true;
    hub->ApplyQueued();
    Perform();
    hub->changed.notify_all();
    if (!ready() && !done && !cancel) {
      lock.unlock();
      // curl shortens the wait to its own next deadline (time-outs).
      curl_multi_poll(hub->multi.Get(), nullptr, 0, 1000, nullptr);
      lock.lock();
      hub->ApplyQueued();
    }
    hub->driving = false;
    hub->changed.notify_all();
  }
}

size_t HttpTransport::Impl::OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* self = static_cast<Impl*>(user);
  const size_t length = size * count;
  if (self->cancel) return 0;
  // Trailers after a chunked body come here too; the head they would change is read.
  if (self->head_complete) return length;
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
    // A 1xx head is followed by another.
    if (status >= 200) {
      self->status = status;
      self->head_complete = true;
    }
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

int HttpTransport::Impl::OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* self = static_cast<Impl*>(user);
  // curl counts the body as it comes off the connection, before its decoders.
  self->bytes_as_sent = static_cast<std::uint64_t>(dlnow);
  return self->cancel ? 1 : 0;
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
  std::unique_lock lock(impl_->hub->mutex);
  if (!impl_->DriveUntil(lock, [this] { return impl_->head_complete; })) return false;
  return impl_->head_complete;  // else no answer: a bad address, refused, a time-out
}

std::string HttpTransport::Location() const {
  std::lock_guard lock(impl_->hub->mutex);
  return impl_->head.values[HeaderValues::kLocation];
}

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
  if (!impl_->hub) return 0;
  std::lock_guard lock(impl_->hub->mutex);
  return impl_->status;
}

std::optional<std::uint64_t> HttpTransport::ContentLength() const {
  if (!impl_->hub) return std::nullopt;
  std::lock_guard lock(impl_->hub->mutex);
  if (!impl_->easy || !impl_->head.found[HeaderValues::kContentLength]) return std::nullopt;
  return ParseContentLength(impl_->head.values[HeaderValues::kContentLength]);
}

std::string HttpTransport::Header(AnswerHeader header) const {
  if (!impl_->hub) return {};
  std::lock_guard lock(impl_->hub->mutex);
  const HeaderValues& head = impl_->head;
  switch (header) {
    case AnswerHeader::ETag: return head.values[HeaderValues::kETag];
    case AnswerHeader::LastModified: return head.values[HeaderValues::kLastModified];
    case AnswerHeader::RetryAfter: return head.values[HeaderValues::kRetryAfter];
    case AnswerHeader::ContentEncoding: return head.values[HeaderValues::kContentEncoding];
    case AnswerHeader::ContentType: return head.values[HeaderValues::kContentType];
  }
  return {};
}

std::optional<std::uint64_t> HttpTransport::BodyBytesAsSent() const {
  if (!impl_->hub) return 0;
  std::lock_guard lock(impl_->hub->mutex);
  return impl_->bytes_as_sent;
}

HttpTransport::ReadResult HttpTransport::Read(std::string& piece) {
  piece.clear();
  if (!impl_->easy) return ReadResult::Failed;
  std::unique_lock lock(impl_->hub->mutex);
  if (impl_->pieces.empty() && !impl_->done) {
    if (!impl_->DriveUntil(lock, [this] { return !impl_->pieces.empty(); })) return ReadResult::Failed;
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
  if (!impl_->hub) return Failure::Other;
  std::lock_guard lock(impl_->hub->mutex);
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
  std::lock_guard lock(impl_->hub_mutex);
  if (!impl_->hub) return;
  curl_multi_wakeup(impl_->hub->multi.Get());
  impl_->hub->changed.notify_all();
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
