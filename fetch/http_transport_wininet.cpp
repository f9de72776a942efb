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

#include "base/unique_handle.h"
#include "fetch/content_length.h"

namespace {

struct InternetHandleTraits {
  using Handle = HINTERNET;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle handle) noexcept { InternetCloseHandle(handle); }
};
using InternetHandle = UniqueHandle<InternetHandleTraits>;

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
};

bool HttpTransport::Impl::OpenOnce(HINTERNET session, const std::string& url) {
  request.Reset();
  connection.Reset();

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
      HttpOpenRequestA(connection.Get(), "GET", object.c_str(), nullptr, nullptr, accept_types, flags, 0));
  if (!request) return false;
  // Wine honours receive time-outs only when they are set here, before the request is
  // sent; a download that is near its deadline waits no longer than that.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  SetTimeouts(request.Get(), static_cast<DWORD>(std::min<std::int64_t>(left.count(), kTimeoutMilliseconds)));
  static const char headers[] = "Cache-Control: no-cache\r\nPragma: no-cache\r\n";
  return HttpSendRequestA(request.Get(), headers, sizeof headers - 1, nullptr, 0) != FALSE;
}

HttpTransport::HttpTransport(const std::atomic<bool>& cancel, Deadline deadline)
    : cancel_(cancel), impl_(std::make_unique<Impl>(cancel, deadline)) {}

HttpTransport::~HttpTransport() = default;

bool HttpTransport::OpenOnce(const std::string& url) {
  impl_->last_error = 0;
  HINTERNET session = SessionHandle();
  if (session == nullptr || !impl_->OpenOnce(session, url)) {
    impl_->last_error = GetLastError();
    return false;
  }
  return true;
}

std::string HttpTransport::Location() const {
  return impl_->request ? QueryText(impl_->request.Get(), HTTP_QUERY_LOCATION) : std::string();
}

bool HttpTransport::ResolveLocation(const std::string& base, const std::string& location, std::string& resolved) {
  std::vector<char> buffer(base.size() + location.size() + 64);
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = static_cast<DWORD>(buffer.size());
    if (InternetCombineUrlA(base.c_str(), location.c_str(), buffer.data(), &size, 0)) {
      resolved.assign(buffer.data(), size);
      return true;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    buffer.resize(std::max<std::size_t>(buffer.size() * 2, size + 1));
  }
  return false;
}

long HttpTransport::Status() const {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!impl_->request ||
      !HttpQueryInfoA(impl_->request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
    return 0;
  }
  return static_cast<long>(status);
}

std::optional<std::uint64_t> HttpTransport::ContentLength() const {
  if (!impl_->request) return std::nullopt;
  // As text: the query for a number reads it in 32 bits, and fails on a larger one.
  DWORD size = 0;
  if (!HttpQueryInfoA(impl_->request.Get(), HTTP_QUERY_CONTENT_LENGTH, nullptr, &size, nullptr) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return std::nullopt;
  }
  return ParseContentLength(QueryText(impl_->request.Get(), HTTP_QUERY_CONTENT_LENGTH));
}

HttpTransport::ReadResult HttpTransport::Read(std::string& piece) {
  piece.clear();
  if (!impl_->request) return ReadResult::Failed;
  // A read sized from what is available never waits to fill a larger buffer.
  DWORD available = 0;
  if (!InternetQueryDataAvailable(impl_->request.Get(), &available, 0, 0)) {
    impl_->last_error = GetLastError();
    return ReadResult::Failed;
  }
  if (available == 0) return ReadResult::End;
  piece.resize(available);
  DWORD read = 0;
  if (!InternetReadFile(impl_->request.Get(), piece.data(), available, &read)) {
    impl_->last_error = GetLastError();
    piece.clear();
    return ReadResult::Failed;
  }
  piece.resize(read);
  return read == 0 ? ReadResult::End : ReadResult::Data;
}

HttpTransport::Failure HttpTransport::ClientFailure() const {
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
