#include "fetch/http_transport.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

namespace {

class InternetHandle {
 public:
  InternetHandle() = default;
  explicit InternetHandle(HINTERNET handle) : handle_(handle) {}
  ~InternetHandle() { reset(); }
  InternetHandle(InternetHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  InternetHandle& operator=(InternetHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;

  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset() {
    if (handle_ != nullptr) InternetCloseHandle(std::exchange(handle_, nullptr));
  }

 private:
  HINTERNET handle_ = nullptr;
};

void SetTimeouts(HINTERNET handle, DWORD value = HttpTransport::kTimeoutMilliseconds) {
  for (DWORD option : {INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT,
                       INTERNET_OPTION_CONTROL_SEND_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                       INTERNET_OPTION_CONNECT_TIMEOUT}) {
    InternetSetOptionA(handle, option, &value, sizeof value);
  }
}

// Never destroyed: site objects may outlive static destruction.
struct Session {
  std::mutex mutex;
  HINTERNET handle = nullptr;
  std::uint64_t opened = 0;
};

Session& TheSession() {
  static Session* const session = new Session;
  return *session;
}

// Opens the session on first use. A failed open is tried again by the next request.
HINTERNET SessionHandle() {
  Session& session = TheSession();
  std::lock_guard lock(session.mutex);
  if (session.handle == nullptr) {
    session.handle = InternetOpenA(HttpTransport::kAgentText, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (session.handle != nullptr) ++session.opened;
  }
  if (session.handle != nullptr) SetTimeouts(session.handle);
  return session.handle;
}

std::string QueryText(HINTERNET request, DWORD query) {
  std::vector<char> buffer(256);
  for (;;) {
    DWORD size = static_cast<DWORD>(buffer.size());
    if (HttpQueryInfoA(request, query, buffer.data(), &size, nullptr)) return std::string(buffer.data(), size);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size()) return {};
    buffer.resize(size + 1);
  }
}

bool CombineUrl(const std::string& base, const std::string& relative, std::string& combined) {
  std::vector<char> buffer(base.size() + relative.size() + 64);
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = static_cast<DWORD>(buffer.size());
    if (InternetCombineUrlA(base.c_str(), relative.c_str(), buffer.data(), &size, 0)) {
      combined.assign(buffer.data(), size);
      return true;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    buffer.resize(std::max<std::size_t>(buffer.size() * 2, size + 1));
  }
  return false;
}

}  // namespace

struct HttpTransport::Impl {
  Impl(const std::atomic<bool>& cancel_flag, Deadline end) : cancel(cancel_flag), deadline(end) {}

  // One request without following redirects; the answer's head has arrived when true.
  bool OpenOnce(HINTERNET session, const std::string& url);

  const std::atomic<bool>& cancel;
  const Deadline deadline;
  InternetHandle connection;
  InternetHandle request;  // declared after connection: closed first
  DWORD last_error = 0;    // of the call that failed, or 0
  bool too_many_redirects = false;
  std::string answer_url;  // of the last request sent
};

bool HttpTransport::Impl::OpenOnce(HINTERNET session, const std::string& url) {
  request.reset();
  connection.reset();

  // Null buffers with non-zero lengths: the parts are pointed to inside |url|, as typed.
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = 1;
  parts.dwHostNameLength = 1;
  parts.dwUserNameLength = 1;
  parts.dwPasswordLength = 1;
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  if (!InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  auto part = [](const char* text, DWORD length) {
    return text != nullptr ? std::string(text, length) : std::string();
  };
  const std::string host = part(parts.lpszHostName, parts.dwHostNameLength);
  const std::string user = part(parts.lpszUserName, parts.dwUserNameLength);
  const std::string password = part(parts.lpszPassword, parts.dwPasswordLength);
  std::string object = part(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (object.empty()) object = "/";
  // The query goes to the server, a "#" fragment does not (Wine would send it).
  const std::string extra = part(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  object += extra.substr(0, extra.find('#'));
  if (host.empty()) return false;

  connection = InternetHandle(InternetConnectA(session, host.c_str(), parts.nPort,
                                               user.empty() ? nullptr : user.c_str(),
                                               password.empty() ? nullptr : password.c_str(),
                                               INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return false;

  static const char* accept_types[] = {"*/*", nullptr};
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_AUTO_REDIRECT;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  request = InternetHandle(
      HttpOpenRequestA(connection.get(), "GET", object.c_str(), nullptr, nullptr, accept_types, flags, 0));
  if (!request) return false;
  // Wine honours receive time-outs only when they are set here, before the request is
  // sent; a download that is near its deadline waits no longer than that.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  SetTimeouts(request.get(), static_cast<DWORD>(std::min<std::int64_t>(left.count(), kTimeoutMilliseconds)));
  static const char headers[] = "Cache-Control: no-cache\r\nPragma: no-cache\r\n";
  return HttpSendRequestA(request.get(), headers, sizeof headers - 1, nullptr, 0) != FALSE;
}

HttpTransport::HttpTransport(const std::atomic<bool>& cancel, Deadline deadline)
    : impl_(std::make_unique<Impl>(cancel, deadline)) {}

HttpTransport::~HttpTransport() = default;

bool HttpTransport::Open(const std::string& url) {
  HINTERNET session = SessionHandle();
  if (session == nullptr) return false;
  // Redirects are followed here rather than by WinInet, which under Wine follows a
  // redirect loop for ever inside HttpSendRequestA, out of reach of a cancel.
  std::string& current = impl_->answer_url;
  current = url;
  impl_->last_error = 0;
  impl_->too_many_redirects = false;
  for (int redirects = 0;; ++redirects) {
    if (impl_->cancel) return false;
    if (!impl_->OpenOnce(session, current)) {
      impl_->last_error = GetLastError();
      return false;
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!HttpQueryInfoA(impl_->request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr) ||
        !IsFollowedRedirect(static_cast<long>(status))) {
      return true;
    }
    const std::string location = QueryText(impl_->request.get(), HTTP_QUERY_LOCATION);
    if (location.empty()) return true;
    if (redirects == kMaxRedirects) {
      impl_->too_many_redirects = true;
      return false;
    }
    std::string next;
    if (!CombineUrl(current, location, next)) return false;
    current = std::move(next);
  }
}

const std::string& HttpTransport::Url() const { return impl_->answer_url; }

long HttpTransport::Status() const {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!impl_->request ||
      !HttpQueryInfoA(impl_->request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
    return 0;
  }
  return static_cast<long>(status);
}

std::optional<std::uint64_t> HttpTransport::ContentLength() const {
  DWORD length = 0;
  DWORD size = sizeof length;
  if (!impl_->request ||
      !HttpQueryInfoA(impl_->request.get(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size,
                      nullptr)) {
    return std::nullopt;
  }
  return length;
}

HttpTransport::ReadResult HttpTransport::Read(std::string& piece) {
  piece.clear();
  if (!impl_->request) return ReadResult::Failed;
  // A read sized from what is available never waits to fill a larger buffer.
  DWORD available = 0;
  if (!InternetQueryDataAvailable(impl_->request.get(), &available, 0, 0)) {
    impl_->last_error = GetLastError();
    return ReadResult::Failed;
  }
  if (available == 0) return ReadResult::End;
  piece.resize(available);
  DWORD read = 0;
  if (!InternetReadFile(impl_->request.get(), piece.data(), available, &read)) {
    impl_->last_error = GetLastError();
    piece.clear();
    return ReadResult::Failed;
  }
  piece.resize(read);
  return read == 0 ? ReadResult::End : ReadResult::Data;
}

HttpTransport::Failure HttpTransport::LastFailure() const {
  if (impl_->too_many_redirects) return Failure::TooManyRedirects;
  switch (impl_->last_error) {
    case 0: return Failure::None;
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return Failure::CannotResolve;
    case ERROR_INTERNET_CANNOT_CONNECT: return Failure::Refused;
    case ERROR_INTERNET_TIMEOUT: return Failure::TimedOut;
    default: return Failure::Other;
  }
}

// Closing the request handle from another thread does not end a blocked read under Wine
// (it returns when data or the server's close arrives), and WinInet declares closing a
// handle that another call is using unsafe; so the cancel waits for the read to return.
void HttpTransport::Interrupt() {}

std::uint64_t HttpTransport::SessionsOpened() {
  Session& session = TheSession();
  std::lock_guard lock(session.mutex);
  return session.opened;
}

void HttpTransport::CloseSession() {
  Session& session = TheSession();
  std::lock_guard lock(session.mutex);
  if (session.handle != nullptr) InternetCloseHandle(std::exchange(session.handle, nullptr));
}
