#include "fetch/http_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "base/case_fold.h"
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

struct UrlFree {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct TextFree {
  void operator()(char* text) const { curl_free(text); }
};

// Replaces |url| with |location| resolved against it, as curl resolves a Location.
bool ResolveLocation(std::string& url, const std::string& location) {
  const std::unique_ptr<CURLU, UrlFree> handle(curl_url());
  if (!handle) return false;
  char* text = nullptr;
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
      curl_url_set(handle.get(), CURLUPART_URL, location.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK ||
      curl_url_get(handle.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) {
    return false;
  }
  const std::unique_ptr<char, TextFree> resolved(text);
  url = resolved.get();
  return true;
}

struct MultiFree {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct EasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Idle multi handles, each with the connections its last transfers left open, filed by
// the server those began with. A transfer to a server takes one used there before, so
// that checks of one server one after another, from whichever thread, reuse its
// connection. A handle is used by one transfer at a time.
class MultiPool {
 public:
  static constexpr std::size_t kMaxIdle = 256;  // more than the servers of a large run: LRU would evict in a cycle

  CURLM* Take(const std::string& server) {
    {
      std::lock_guard lock(mutex_);
      for (auto entry = idle_.rbegin(); entry != idle_.rend(); ++entry) {
        if (entry->server != server) continue;
        CURLM* multi = entry->multi;
        idle_.erase(std::next(entry).base());
        return multi;
      }
    }
    CURLM* multi = curl_multi_init();
    // Enough for a few redirects across servers without closing the first connection.
    if (multi != nullptr) curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 4L);
    return multi;
  }

  void Give(std::string server, CURLM* multi) {
    CURLM* oldest = nullptr;
    {
      std::lock_guard lock(mutex_);
      idle_.push_back({std::move(server), multi});
      if (idle_.size() > kMaxIdle) {
        oldest = idle_.front().multi;
        idle_.erase(idle_.begin());
      }
    }
    if (oldest != nullptr) curl_multi_cleanup(oldest);
  }

 private:
  struct Idle {
    std::string server;
    CURLM* multi;
  };
  std::mutex mutex_;
  std::vector<Idle> idle_;  // oldest first
};

MultiPool& TheMultiPool() {
  static MultiPool* const pool = new MultiPool;  // never destroyed, as the session
  return *pool;
}

}  // namespace

// The transfer runs in a multi handle driven by Open and Read, so that Interrupt can wake
// its wait (curl_multi_wakeup) and every wait looks at the cancel flag.
struct HttpTransport::Impl {
  Impl(const std::atomic<bool>& cancel_flag, Deadline end) : cancel(cancel_flag), deadline(end) { GlobalInit(); }
  ~Impl() {
    Detach();
    if (multi) TheMultiPool().Give(std::move(server), multi.release());
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  bool Start(const std::string& url);
  void Detach();
  // Runs the transfer until |ready| holds or it is done; false when cancelled.
  template <typename Ready>
  bool DriveUntil(Ready ready);

  static size_t OnHeader(char* data, size_t size, size_t count, void* user);
  static size_t OnBody(char* data, size_t size, size_t count, void* user);
  static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  const std::atomic<bool>& cancel;
  const Deadline deadline;
  std::string server;                      // the first address's, for the pool
  std::unique_ptr<CURLM, MultiFree> multi;  // from the pool at the first Start
  std::unique_ptr<CURL, EasyFree> easy;     // in |multi| while set
  std::unique_ptr<curl_slist, SlistFree> headers;
  std::deque<std::string> pieces;
  std::string location;  // of the answer being received, as sent
  bool head_complete = false;
  bool done = false;
  bool out_of_memory = false;
  bool too_many_redirects = false;
  CURLcode result = CURLE_OK;
  std::mutex interrupt_mutex;  // Interrupt may come while the first Start takes |multi|
};

void HttpTransport::Impl::Detach() {
  if (!easy) return;
  curl_multi_remove_handle(multi.get(), easy.get());
  easy.reset();
}

bool HttpTransport::Impl::Start(const std::string& url) {
  Detach();
  pieces.clear();
  location.clear();
  too_many_redirects = false;
  head_complete = false;
  done = false;
  result = CURLE_OK;
  if (!multi) {
    server = ServerOf(url);
    std::lock_guard lock(interrupt_mutex);
    multi.reset(TheMultiPool().Take(server));
  }
  if (!multi) return false;
  easy.reset(curl_easy_init());
  if (!easy) return false;

  if (!headers) {
    curl_slist* list = nullptr;
    for (const char* header : {"Accept: */*", "Cache-Control: no-cache", "Pragma: no-cache"}) {
      curl_slist* longer = curl_slist_append(list, header);
      if (longer == nullptr) {
        curl_slist_free_all(list);
        return false;
      }
      list = longer;
    }
    headers.reset(list);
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
  curl_easy_setopt(easy.get(), CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_USERAGENT, HttpTransport::kAgentText);
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy.get(), CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT, timeout_seconds);
  // The whole transfer, every redirect included, ends at the deadline.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(left.count(), 1)));
  // A transfer that receives nothing for the receive time-out ends.
  curl_easy_setopt(easy.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_LOW_SPEED_TIME, timeout_seconds);
  curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
  curl_easy_setopt(easy.get(), CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Impl::OnBody);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
  curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, this);
  if (CURLSH* share = SessionShare()) curl_easy_setopt(easy.get(), CURLOPT_SHARE, share);

  if (curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK) {
    easy.reset();
    return false;
  }
  return true;
}

template <typename Ready>
bool HttpTransport::Impl::DriveUntil(Ready ready) {
  for (;;) {
    if (cancel) return false;
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      done = true;
      result = CURLE_FAILED_INIT;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE) {
        done = true;
        result = message->data.result;
      }
    }
    if (ready() || done) return !cancel;
    // curl shortens the wait to its own next deadline (time-outs).
    curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
  }
}

size_t HttpTransport::Impl::OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* self = static_cast<Impl*>(user);
  const size_t length = size * count;
  if (self->cancel) return 0;
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    self->location.clear();  // a new answer (after a 1xx one)
  } else if (self->location.empty() && line.size() > 9 && CaseFoldCompare(line.substr(0, 9), "location:") == 0) {
    std::string_view value = line.substr(9);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' || value.back() == '\t')) {
      value.remove_suffix(1);
    }
    try {
      self->location.assign(value);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  const bool blank = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
  if (blank) {
    long status = 0;
    curl_easy_getinfo(self->easy.get(), CURLINFO_RESPONSE_CODE, &status);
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

HttpTransport::HttpTransport(const std::atomic<bool>& cancel, Deadline deadline)
    : impl_(std::make_unique<Impl>(cancel, deadline)) {}

HttpTransport::~HttpTransport() = default;

bool HttpTransport::Open(const std::string& url) {
  std::string current = url;
  for (int redirects = 0;; ++redirects) {
    if (!impl_->Start(current)) return false;
    if (!impl_->DriveUntil([this] { return impl_->head_complete; })) return false;
    if (!impl_->head_complete) return false;  // no answer: bad address, refused, time-out
    long status = 0;
    curl_easy_getinfo(impl_->easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (!IsFollowedRedirect(status) || impl_->location.empty()) return true;
    if (redirects == kMaxRedirects) {
      impl_->too_many_redirects = true;
      return false;
    }
    // Resolved here: curl knows the redirect address only once the answer has ended.
    if (!ResolveLocation(current, impl_->location)) return false;
  }
}

long HttpTransport::Status() const {
  long status = 0;
  if (impl_->easy) curl_easy_getinfo(impl_->easy.get(), CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::optional<std::uint64_t> HttpTransport::ContentLength() const {
  curl_off_t length = -1;
  if (!impl_->easy || curl_easy_getinfo(impl_->easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
      length < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(length);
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

HttpTransport::Failure HttpTransport::LastFailure() const {
  if (impl_->too_many_redirects) return Failure::TooManyRedirects;
  switch (impl_->result) {
    case CURLE_OK: return impl_->done || impl_->head_complete ? Failure::None : Failure::Other;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return Failure::CannotResolve;
    case CURLE_COULDNT_CONNECT: return Failure::Refused;
    case CURLE_OPERATION_TIMEDOUT: return Failure::TimedOut;
    default: return Failure::Other;
  }
}

void HttpTransport::Interrupt() {
  std::lock_guard lock(impl_->interrupt_mutex);
  if (impl_->multi) curl_multi_wakeup(impl_->multi.get());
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
